// Lines of messages with runs of one kind cut short: a world of 20,000 bodies without mass data
// gives one warning per body, which says nothing the first few do not. The testbed's standard
// output and message log and the worldjson tool's standard error pass their lines through it.
// Header-only, so that the tool and the testbed share it without another library.

#ifndef MESSAGE_LOG_REPEATS_H
#define MESSAGE_LOG_REPEATS_H

#include <cctype>
#include <cstddef>
#include <functional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace worldjson
{

/// Passes lines on as they come, except that of each kind only the first k_shown pass; Finish
/// then passes one line for each kind that had more: `... and 20,000 more like "TEXT"`, TEXT the
/// first line held back. Two lines are of one kind when they differ only in their numbers
/// ("body 3: ..." and "body 17: ...").
class RepeatedLines
{
public:
    /// Lines of one kind that pass before the rest are counted.
    static constexpr size_t k_shown = 3;

    using Sink = std::function<void(const std::string& line)>;
    explicit RepeatedLines(Sink sink) : m_sink(std::move(sink)) {}
    RepeatedLines(const RepeatedLines&) = delete;
    RepeatedLines& operator=(const RepeatedLines&) = delete;
    ~RepeatedLines() { Finish(); }

    void Line(const std::string& text)
    {
        const auto [found, added] = m_kinds.try_emplace(Kind(text), m_runs.size());
        if (added)
        {
            m_runs.push_back(Run{1, std::string()});
            m_sink(text);
            return;
        }
        Run& run = m_runs[found->second];
        if (++run.count <= k_shown)
        {
            m_sink(text);
        }
        else if (run.count == k_shown + 1)
        {
            run.firstHeld = text;
        }
    }

    /// The count lines of the kinds that had more than k_shown, in the order the kinds came
    /// first; then every kind is new again.
    void Finish()
    {
        for (const Run& run : m_runs)
        {
            if (run.count > k_shown)
            {
                m_sink("... and " + GroupedCount(run.count - k_shown) + " more like \"" +
                       run.firstHeld + "\"");
            }
        }
        m_runs.clear();
        m_kinds.clear();
    }

    /// The text with each run of digits as one '#': what lines of one kind have in common.
    static std::string Kind(const std::string& text)
    {
        std::string kind;
        kind.reserve(text.size());
        for (size_t i = 0; i < text.size(); ++i)
        {
            if (!IsDigit(text[i]))
            {
                kind += text[i];
            }
            else if (i == 0 || !IsDigit(text[i - 1]))
            {
                kind += '#';
            }
        }
        return kind;
    }

    /// `count` with a comma between groups of three digits: "20,000".
    static std::string GroupedCount(size_t count)
    {
        std::string digits = std::to_string(count);
        for (size_t i = digits.size(); i > 3; i -= 3)
        {
            digits.insert(i - 3, ",");
        }
        return digits;
    }

private:
    static bool IsDigit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }

    struct Run
    {
        size_t count;
        std::string firstHeld;
    };
    Sink m_sink;
    std::vector<Run> m_runs;                         ///< in the order the kinds came first
    std::unordered_map<std::string, size_t> m_kinds; ///< each kind's run
};

} // namespace worldjson

#endif
