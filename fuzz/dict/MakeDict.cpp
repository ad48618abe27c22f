// Prints the keys part of the fuzz target's dictionary: every member key and joint kind name of
// the format, each once, quoted as a document holds it, in libFuzzer's -dict syntax. Made from
// the format's tables (header only), so a new member or kind is in the dictionary without a
// word; scripts/fuzz appends the values of fuzz/world.dict.

#include "WorldJsonFormat.h"

#include <iostream>
#include <set>
#include <string>

int main()
{
    std::set<std::string> words;
    for (const worldjson::MemberRow& row : worldjson::k_members)
    {
        words.insert(row.key);
    }
    for (const worldjson::JointKindRow& kind : worldjson::k_jointKinds)
    {
        words.insert(kind.name);
    }
    std::cout << "# Keys and joint kinds of the JSON world format, from its member table.\n";
    for (const std::string& word : words)
    {
        std::cout << "\"\\\"" << word << "\\\"\"\n";
    }
    return 0;
}
