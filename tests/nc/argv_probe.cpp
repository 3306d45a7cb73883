// A program that records how it was started: it writes the number of its arguments
// and then each argument, every item ended by a NUL byte, to the file named by the
// environment variable TW_ARGV_PROBE_OUT. It writes a temporary file first and renames
// it, so a reader never sees half a record.
#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv)
{
    const char* out = std::getenv("TW_ARGV_PROBE_OUT");
    if (!out)
        return 2;
    const std::string tmp = std::string(out) + ".part";
    std::FILE* f = std::fopen(tmp.c_str(), "wb");
    if (!f)
        return 3;
    const std::string count = std::to_string(argc - 1);
    std::fwrite(count.c_str(), 1, count.size() + 1, f);
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        std::fwrite(arg.c_str(), 1, arg.size() + 1, f);
    }
    std::fclose(f);
    return std::rename(tmp.c_str(), out) == 0 ? 0 : 4;
}
