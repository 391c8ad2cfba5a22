#pragma once

namespace vantrel::cli {

// vantrel-cli duplexes: the most stable structure of every pair of primers
// (each primer with itself too) by the complete nearest-neighbour estimate,
// a row per pair. `argv[0]` is the command's name. Returns the exit code.
int DuplexesCommand(int argc, char** argv);

}  // namespace vantrel::cli
