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

} // namespace

// Each node taken from the work list is destroyed after its children moved to the
// list, so its own destructor finds nothing to descend into.
Expr::~Expr()
{
    if (!object && !right && args.empty()) return;
    std::vector<ExprPtr> work;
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
    std::vector<StmtPtr> work;
    detachChildren(*this, work);
    while (!work.empty()) {
        StmtPtr s = std::move(work.back());
        work.pop_back();
        detachChildren(*s, work);
    }
}

} // namespace tw::script
