#include "WorldFileTest.h"

#include <sys/stat.h>

#include <fstream>
#include <iostream>
#include <sstream>

namespace
{

constexpr int k_textX = 5;

/// One line out of a failure's headline and the lines of the parser's report that follow it.
void AppendFailure(std::string& line, const std::string& text)
{
    if (line.empty())
    {
        line = text;
        return;
    }
    const size_t begin = text.find_first_not_of(" *");
    if (begin == std::string::npos)
    {
        return;
    }
    line += line.back() == ':' ? " " : (line.find(": ") == std::string::npos ? ": " : " ");
    line += text.substr(begin);
}

} // namespace

FileVersion FileVersion::Of(const std::string& path)
{
    FileVersion version;
    struct stat status;
    if (::stat(path.c_str(), &status) != 0)
    {
        return version;
    }
    version.exists = true;
    version.regular = S_ISREG(status.st_mode);
    version.size = static_cast<long long>(status.st_size);
    version.modifiedNs = static_cast<long long>(status.st_mtim.tv_sec) * 1000000000LL +
                         static_cast<long long>(status.st_mtim.tv_nsec);
    version.inode = static_cast<unsigned long long>(status.st_ino);
    version.device = static_cast<unsigned long long>(status.st_dev);
    return version;
}

bool FileVersion::operator==(const FileVersion& other) const
{
    return exists == other.exists && regular == other.regular && size == other.size &&
           modifiedNs == other.modifiedNs && inode == other.inode && device == other.device;
}

WorldFileTest::WorldFileTest(const std::string& path) : m_path(path)
{
    Read(false);
}

void WorldFileTest::Fail(const std::string& error)
{
    m_error = error;
    std::cout << m_error << std::endl;
}

bool WorldFileTest::Read(bool reload)
{
    const bool replaying = s_reads != nullptr && s_reads->Replaying();
    // The version is taken before the text: a write that lands during the read shows as a
    // change at the next check.
    m_version = replaying ? FileVersion() : FileVersion::Of(m_path);
    m_nextCheck = s_now() + k_checkPeriod;
    std::string text;
    std::string error;
    if (replaying)
    {
        s_reads->Replayed(m_path, reload, text, error);
        if (!error.empty())
        {
            Fail(error);
            return false;
        }
    }
    else if (m_version.exists && !m_version.regular)
    {
        // A pipe would block the program and a device would never end.
        Fail("Could not open file " + m_path + " for reading: not a regular file");
        if (s_reads != nullptr)
        {
            s_reads->Recorded(m_path, reload, nullptr, m_error);
        }
        return false;
    }

    // A recorded run keeps the text it read, so that its replay needs no file.
    bool textRead = false;
    if (s_reads != nullptr && !replaying)
    {
        std::ifstream file(m_path, std::ios::binary);
        std::ostringstream contents;
        textRead = file.is_open() && static_cast<bool>(contents << file.rdbuf());
        text = textRead ? contents.str() : std::string();
    }

    auto reader = std::make_unique<WorldJsonSerializer>(false);
    reader->m_keepOrder = true; // a save writes the file's polygons as the file has them
    std::vector<std::string> messages;
    std::string failure;
    reader->SetMessageHandler(
        [&](const WorldJsonMessage& message)
        {
            std::cout << message.text << '\n';
            if (message.kind == WorldJsonMessage::e_failure)
            {
                AppendFailure(failure, message.text);
            }
            else if (message.kind != WorldJsonMessage::e_note)
            {
                messages.push_back(message.text);
            }
        });
    b2World* world = replaying ? reader->StringToWorld(text) : reader->FileToWorld(m_path.c_str());
    std::cout.flush();
    if (world == nullptr)
    {
        m_error = failure.empty() ? "Could not read " + m_path : failure;
    }
    if (s_reads != nullptr && !replaying)
    {
        s_reads->Recorded(m_path, reload, textRead || world != nullptr ? &text : nullptr, m_error);
    }
    if (world == nullptr)
    {
        return false;
    }
    AdoptWorld(world);
    m_reader = std::move(reader);
    m_messages = std::move(messages);
    m_error.clear();
    return true;
}

bool WorldFileTest::ReloadIfChanged()
{
    m_nextCheck = s_now() + k_checkPeriod;
    if (FileVersion::Of(m_path) == m_version)
    {
        return false;
    }
    return Read(true);
}

void WorldFileTest::Step(Settings* settings)
{
    if (s_reads != nullptr && s_reads->Replaying())
    {
        // A replayed run reads again exactly where the recorded one did.
        if (s_reads->ReloadDue(m_path))
        {
            Read(true);
        }
    }
    else if (s_now() >= m_nextCheck)
    {
        ReloadIfChanged();
    }
    Test::Step(settings);
    for (const std::string& line : TextLines())
    {
        m_debugDraw.DrawScreenText(k_textX, m_textY, "%s", line.c_str());
        m_textY += k_textLineStep;
    }
}

void WorldFileTest::NameObjects(WorldJsonSerializer& serializer) const
{
    if (!m_reader)
    {
        return;
    }
    // Only the objects still in the world: the registry keeps entries by address.
    for (b2Body* body = m_world->GetBodyList(); body != nullptr; body = body->GetNext())
    {
        if (m_reader->m_bodyNames.count(body) != 0)
        {
            serializer.AssignName(body, m_reader->m_bodyNames.at(body).c_str());
        }
        for (b2Fixture* fixture = body->GetFixtureList(); fixture != nullptr;
             fixture = fixture->GetNext())
        {
            if (m_reader->m_fixtureNames.count(fixture) != 0)
            {
                serializer.AssignName(fixture, m_reader->m_fixtureNames.at(fixture).c_str());
            }
        }
    }
    for (b2Joint* joint = m_world->GetJointList(); joint != nullptr; joint = joint->GetNext())
    {
        if (m_reader->m_jointNames.count(joint) != 0)
        {
            serializer.AssignName(joint, m_reader->m_jointNames.at(joint).c_str());
        }
    }
}

std::vector<std::string> WorldFileTest::TextLines() const
{
    std::vector<std::string> lines;
    const size_t shown = std::min(m_messages.size(), size_t(k_shownMessages));
    lines.assign(m_messages.begin(), m_messages.begin() + long(shown));
    if (m_messages.size() > shown)
    {
        lines.push_back("... and " + std::to_string(m_messages.size() - shown) + " more");
    }
    if (!m_error.empty())
    {
        lines.push_back(m_error);
    }
    return lines;
}
