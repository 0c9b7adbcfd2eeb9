/*
 * Builds one Lua chunk by eating the page from the front, text and code in turn. `a<?lsp= x ?>b`
 * becomes `response:write("a");response:write( x );response:write("b");`.
 */
#include "kit/ServerPage.h"

#include <algorithm>

namespace qd::kit {
namespace {

/// Takes what lies before `mark`, or everything, and the mark itself.
std::string_view takeUpTo(std::string_view& text, std::string_view mark)
{
    const std::string_view taken = text.substr(0, text.find(mark));
    // Without a mark the sum overshoots and is cut to the size, which empties `text` and so ends
    // the caller's loop.
    text.remove_prefix(std::min(taken.size() + mark.size(), text.size()));
    return taken;
}

void appendWrite(std::string& source, std::string_view text)
{
    source += "response:write(\"";
    for (const char c : text) {
        // A backslash before a real line end carries a Lua string on to the next line, so the
        // source keeps the page's line count.
        if (c == '"' || c == '\\' || c == '\n')
            source += '\\';
        source += c == '\r' ? std::string_view("\\r") : std::string_view(&c, 1);
    }
    source += "\");";
}

} // namespace

std::string translateServerPage(std::string_view page)
{
    std::string source;
    while (!page.empty()) {
        if (const std::string_view text = takeUpTo(page, "<?lsp"); !text.empty())
            appendWrite(source, text);
        const std::string_view code = takeUpTo(page, "?>");
        if (code.starts_with('='))
            source.append("response:write(").append(code.substr(1)).append(");");
        else
            source.append(code).append(" ");
        if (page.starts_with('\n') || page.starts_with("\r\n")) {
            // The page's output loses this line end, but the source keeps it.
            takeUpTo(page, "\n");
            source += '\n';
        }
    }
    return source;
}

} // namespace qd::kit
