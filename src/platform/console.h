#pragma once
// What the command needs to know of the console it runs in; each system answers in its own file.

#include <string_view>

namespace plakaru::make {

// Whether standard output is a terminal, which a picture's bytes (-o -) are never written to.
bool StandardOutputIsTerminal();

// The width in columns of the terminal standard error shows on; 0 when it is no terminal or
// cannot tell.
int StandardErrorColumns();

// Writes UTF-8 text to standard output or standard error, at once: a console shows it in its
// own characters, a file or a pipe gets the bytes as they are.
void WriteOutput(std::string_view utf8);
void WriteError(std::string_view utf8);

// Whether the user reads the command's messages in Chinese: the locale the user set says so.
bool UserReadsChinese();

// The system's own messages (why a file could not be written) in the user's language, where the
// system has them.
void UseTheUsersLanguageForSystemMessages();

}  // namespace plakaru::make
