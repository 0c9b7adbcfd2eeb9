#include "qdCommon/Profile.h"

#include "platform/Board.h"
#include "platform/Threads.h"
#include "qdCommon/Files.h"
#include "qdCommon/Text.h"
#include "qdCommon/WideString.h"

#include <algorithm>

namespace qd {

namespace {

constexpr std::string_view byteOrderMark = "\xFF\xFE";

struct ProfileWriters {
    Mutex mutex;
};

/// Wide, so that what a rewrite only copies keeps characters that the code page lacks.
class IniLine {
public:
    explicit IniLine(std::u16string_view text) : narrow_(trimLeft(wideToNarrow(text)))
    {
        wide_ = text.substr(text.size() - narrow_.size());
    }

    const std::u16string& text() const { return wide_; }
    bool isRemark() const { return narrow_.empty() || narrow_.starts_with(';'); }
    bool isSection() const { return narrow_.starts_with('['); }

    /// A name that is empty names no section.
    bool namesSection(std::string_view section) const
    {
        return !section.empty() && isSection() && narrow_.size() == section.size() + 2 &&
               startsWithIgnoreCase(view().substr(1), section);
    }

    /// Empty when this is no entry.
    std::string_view key() const
    {
        const size_t equals = narrow_.find('=');
        return isRemark() || equals == std::string::npos ? "" : trimRight(view().substr(0, equals));
    }

    bool hasKey(std::string_view wanted) const { return !wanted.empty() && equalsIgnoreCase(key(), wanted); }

    std::string_view value() const
    {
        std::string_view text = trim(view().substr(narrow_.find('=') + 1));
        if (text.starts_with('"')) {
            text.remove_prefix(1);
            text.remove_suffix(text.ends_with('"') ? 1 : 0);
        }
        return text;
    }

private:
    std::string_view view() const { return narrow_; }

    std::string narrow_;
    std::u16string wide_;
};

class IniFile {
public:
    explicit IniFile(std::string_view file) : path_(fileNameOf(file) == file ? joinPath("\\windows", file) : file)
    {
        const auto content = fileReadText(path_, PathKind::Absolute);
        unreadable_ = !content && fileExists(path_, PathKind::Absolute);
        splitIntoLines(decode(content.value_or("")));
    }

    /// The lines after the section's own, up to the next section.
    std::optional<std::span<IniLine>> body(std::string_view section)
    {
        const auto head = std::ranges::find_if(lines_, [&](const IniLine& line) { return line.namesSection(section); });
        if (head == lines_.end())
            return std::nullopt;
        return std::span(head + 1, std::ranges::find_if(head + 1, lines_.end(), &IniLine::isSection));
    }

    const IniLine* entry(std::string_view section, std::string_view key)
    {
        for (const IniLine& line : body(section).value_or(std::span<IniLine>())) {
            if (line.hasKey(key))
                return &line;
        }
        return nullptr;
    }

    void set(std::string_view section, std::string_view key, std::string_view value)
    {
        const IniLine line(mbToWide(key) + u'=' + mbToWide(value));
        if (const IniLine* old = entry(section, key)) {
            *positionOf(old) = line;
        } else if (const auto lines = body(section)) {
            lines_.insert(positionOf(lines->data() + lines->size()), line);
        } else {
            lines_.emplace_back(u'[' + mbToWide(section) + u']');
            lines_.push_back(line);
        }
    }

    void removeKey(std::string_view section, std::string_view key)
    {
        if (const IniLine* old = entry(section, key))
            lines_.erase(positionOf(old));
    }

    /// Its comments and empty lines stay.
    void removeSection(std::string_view section)
    {
        while (const auto lines = body(section)) {
            const auto end = positionOf(lines->data() + lines->size());
            const auto isDropped = [](const IniLine& line) { return !line.isRemark(); };
            lines_.erase(std::remove_if(positionOf(lines->data() - 1), end, isDropped), end);
        }
    }

    bool save() const
    {
        std::u16string text;
        for (const IniLine& line : lines_)
            text.append(line.text()).append(u"\r\n");
        return !unreadable_ && fileReplace(path_, bytesOfText(encode(text)), PathKind::Absolute);
    }

private:
    std::vector<IniLine>::iterator positionOf(const IniLine* line) { return lines_.begin() + (line - lines_.data()); }

    std::u16string decode(std::string_view content)
    {
        unicode_ = content.starts_with(byteOrderMark);
        if (!unicode_)
            return mbToWide(content);
        std::u16string text;
        for (size_t at = byteOrderMark.size(); at < content.size(); at += sizeof(char16_t))
            text += load<char16_t>(bytesOfText(content), at);
        return text;
    }

    std::string encode(std::u16string_view text) const
    {
        if (!unicode_)
            return wideToNarrow(text);
        return std::string(byteOrderMark)
            .append(reinterpret_cast<const char*>(text.data()), text.size() * sizeof text[0]);
    }

    /// A line ends with one or two line-end characters, or before a comment.
    void splitIntoLines(std::u16string_view text)
    {
        while (!text.empty()) {
            const size_t length = std::min({text.find_first_of(u"\r\n"), text.find(u';', 1), text.size()});
            lines_.emplace_back(text.substr(0, length));
            text.remove_prefix(length);
            text.remove_prefix(std::min({text.find_first_not_of(u"\r\n"), text.size(), size_t{2}}));
        }
    }

    std::string path_;
    bool unreadable_ = false;
    bool unicode_ = false;
    std::vector<IniLine> lines_;
};

bool holdsOneOf(std::string_view text, std::string_view set)
{
    return text.find_first_of(set) != std::string_view::npos;
}

bool forgesEntries(std::string_view section, std::string_view key, std::string_view value)
{
    return holdsOneOf(section, "\r\n;") || holdsOneOf(key, "\r\n;=") || trimLeft(key).starts_with('[') ||
           holdsOneOf(value, "\r\n;");
}

} // namespace

std::optional<std::string> readProfileString(std::string_view section, std::string_view key, std::string_view file)
{
    IniFile ini(file);
    const IniLine* line = ini.entry(section, key);
    if (!line || line->value().empty())
        return std::nullopt;
    return std::string(line->value());
}

std::string GetPrivateProfileString(std::string_view section, std::string_view key, std::string_view defaultValue,
                                    std::string_view file)
{
    return readProfileString(section, key, file).value_or(std::string(defaultValue));
}

std::vector<std::string> readProfileKeys(std::string_view section, std::string_view file)
{
    IniFile ini(file);
    std::vector<std::string> keys;
    for (const IniLine& line : ini.body(section).value_or(std::span<IniLine>())) {
        if (!line.key().empty())
            keys.emplace_back(line.key());
    }
    return keys;
}

bool WritePrivateProfileString(std::string_view section, std::optional<std::string_view> key,
                               std::optional<std::string_view> value, std::string_view file)
{
    if (file.empty())
        return false;
    if (section.empty())
        return true; // nothing to do
    if (forgesEntries(section, key.value_or(""), value.value_or("")))
        return false;
    const MutexLock lock(board().part<ProfileWriters>().mutex);
    IniFile ini(file);
    if (!key)
        ini.removeSection(section);
    else if (!value)
        ini.removeKey(section, *key);
    else
        ini.set(section, *key, *value);
    return ini.save();
}

} // namespace qd
