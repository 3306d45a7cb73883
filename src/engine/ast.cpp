#include "ast.h"

namespace tw::script {

namespace {

// Moves the child expressions of [e] onto [work], leaving [e] without children.
void detachChildren(Expr& e, std::vector<ExprPtr>& work)
{
    if (e.object) work.push_back(std::move(e.object));
    if (e.right) work.push_back(std::move(e.right));
    for (ExprPtr& a : e.args)
        if (a) work.push_back(std::move(a));
    e.args.clear();
}

void detachChildren(Stmt& s, std::vector<StmtPtr>& work)
{
    for (StmtPtr& c : s.body)
        if (c) work.push_back(std::move(c));
    s.body.clear();
    if (s.thenPart) work.push_back(std::move(s.thenPart));
    if (s.elsePart) work.push_back(std::move(s.elsePart));
    for (CaseBranch& b : s.branches)
        if (b.body) work.push_back(std::move(b.body));
    for (ExceptHandler& h : s.handlers)
        if (h.body) work.push_back(std::move(h.body));
}

// The work list of a teardown. A tree has thousands of roots (every statement's
// expressions), so the list's storage is kept for the next one; a teardown that
// starts while another runs (a node's destructor never starts one, but a caller
// might) makes a list of its own.
template <class Ptr>
class WorkList {
public:
    WorkList() : mList(tBusy ? mOwn : tSpare) { mShared = !tBusy; tBusy = true; }
    ~WorkList()
    {
        mList.clear();
        if (mShared) tBusy = false;
    }
    WorkList(const WorkList&) = delete;
    WorkList& operator=(const WorkList&) = delete;
    std::vector<Ptr>& list() { return mList; }

private:
    static thread_local std::vector<Ptr> tSpare;
    static thread_local bool tBusy;
    std::vector<Ptr> mOwn;
    std::vector<Ptr>& mList;
    bool mShared = false;
};
template <class Ptr> thread_local std::vector<Ptr> WorkList<Ptr>::tSpare;
template <class Ptr> thread_local bool WorkList<Ptr>::tBusy = false;

} // namespace

// Each node taken from the work list is destroyed after its children moved to the
// list, so its own destructor finds nothing to descend into.
Expr::~Expr()
{
    if (!object && !right && args.empty()) return;
    WorkList<ExprPtr> guard;
    std::vector<ExprPtr>& work = guard.list();
    detachChildren(*this, work);
    while (!work.empty()) {
        ExprPtr e = std::move(work.back());
        work.pop_back();
        detachChildren(*e, work);
    }
}

// Statements hold expressions too; those go with ~Expr's own work list.
Stmt::~Stmt()
{
    if (body.empty() && !thenPart && !elsePart && branches.empty() && handlers.empty()) return;
    WorkList<StmtPtr> guard;
    std::vector<StmtPtr>& work = guard.list();
    detachChildren(*this, work);
    while (!work.empty()) {
        StmtPtr s = std::move(work.back());
        work.pop_back();
        detachChildren(*s, work);
    }
}

} // namespace tw::script
