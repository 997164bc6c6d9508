#pragma once
// What the command needs to know of the console it runs in; each system answers in its own file.

namespace plakaru::make {

// Whether standard output is a terminal, which a picture's bytes (-o -) are never written to.
bool StandardOutputIsTerminal();

// The width in columns of the terminal standard error shows on; 0 when it is no terminal or
// cannot tell.
int StandardErrorColumns();

}  // namespace plakaru::make
