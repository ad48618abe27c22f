// The worldjson program: its arguments and standard streams to tool::RunTool.

#include "Tool.h"

#include <iostream>

#include <unistd.h>

int main(int argc, char** argv)
{
    std::ios::sync_with_stdio(false);
    tool::Streams io{std::cin, std::cout, std::cerr, ::isatty(STDIN_FILENO) == 1,
                     ::isatty(STDERR_FILENO) == 1};
    return tool::RunTool(tool::Arguments(argv + 1, argv + argc), io);
}
