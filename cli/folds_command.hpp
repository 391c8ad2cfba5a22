#pragma once

namespace vantrel::cli {

// vantrel-cli folds: the most stable hairpin of every primer by the complete
// nearest-neighbour estimate, a row per primer. `argv[0]` is the command's
// name. Returns the exit code.
int FoldsCommand(int argc, char** argv);

}  // namespace vantrel::cli
