// The worldjson program: its arguments and standard streams to tool::RunTool.

#include "Tool.h"

#include <iostream>

int main(int argc, char** argv)
{
    std::ios::sync_with_stdio(false);
    tool::Streams io{std::cin, std::cout, std::cerr};
    return tool::RunTool(tool::Arguments(argv + 1, argv + argc), io);
}
