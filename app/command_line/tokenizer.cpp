/*
 * Splits a command line into tokens and decides, token by token, whether each is a switch or a
 * path before handing it to the command-line object. Separators are skipped before the first token
 * and after each token, before that token is fed. That makes isLast true only for the final token,
 * even with spaces at the end.
 */
#include "app/command_line/tokenizer.h"

#include "platform/file_ops.h"

namespace kestrum::app {

namespace {

bool IsSeparator(char16_t c) {
    // Every control unit counts as a separator, so tabs and line feeds split tokens like spaces.
    return c <= u' ';
}

void FeedToken(CommandLineInfo& info, std::u16string_view token, bool isLast) {
    if (IsSwitchToken(info, token)) {
        info.ParseParam(token.substr(1), true, isLast);
    } else {
        info.ParseParam(token, false, isLast);
    }
}

} // namespace

bool IsSwitchToken(const CommandLineInfo& info, std::u16string_view token) {
    if (token.empty() || token.front() != u'/') {
        return false;
    }
    const std::u16string_view name = token.substr(1);
    // A second slash makes the token a path, as in /home/x.
    if (name.find(u'/') != std::u16string_view::npos) {
        return false;
    }
    // "/" alone stays the unknown switch: taking it as the root folder would hand the whole system to
    // a lock command.
    if (name.empty() || info.NamesSwitch(name)) {
        return true;
    }
    // A name that no switch knows becomes a path only when that file or folder exists. Otherwise
    // it stays a switch and later sets kCommandUnknown.
    return !platform::FileExists(std::u16string(token));
}

void TokenizeCommandLine(CommandLineInfo& info, std::u16string_view text) {
    std::size_t at = 0;
    const std::size_t end = text.size();
    while (at < end && IsSeparator(text[at])) {
        ++at;
    }
    while (at < end) {
        std::u16string_view token;
        if (text[at] == u'"') {
            // No escape: the first double quote closes the token.
            const std::size_t start = at + 1;
            const std::size_t close = text.find(u'"', start);
            if (close == std::u16string_view::npos) {
                // An unclosed quote takes the rest of the text as one token.
                token = text.substr(start);
                at = end;
            } else {
                token = text.substr(start, close - start);
                at = close + 1;
            }
        } else {
            const std::size_t start = at;
            while (at < end && !IsSeparator(text[at])) {
                ++at;
            }
            token = text.substr(start, at - start);
        }
        while (at < end && IsSeparator(text[at])) {
            ++at;
        }
        FeedToken(info, token, at == end);
    }
}

void ParseArguments(CommandLineInfo& info, std::span<const std::u16string> arguments) {
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        // Each element is one token as given, so quotes inside it stay part of the text.
        FeedToken(info, arguments[i], i + 1 == arguments.size());
    }
}

} // namespace kestrum::app
