// kvxtool set-secret: an administrator sets or clears the service level 2 code
// or the level 3 password in PELORIN.INI. The value is read twice from the
// terminal without echo and stored only as a salted hash.
#pragma once

#include <filesystem>
#include <istream>
#include <ostream>
#include <string>
#include <vector>

namespace kvx {

// `args`: "level2" or "level3", optionally "--clear" (the command name left
// out). Prompts go to `out`; the value is never printed. Exit status 0 when
// PELORIN.INI in `workingDirectory` was rewritten; 1 when the value was
// refused, the file is there but cannot be read (it is then left as it is),
// it could not be written, or kvxh runs in that directory; 2 for a usage error.
int runSetSecret(const std::vector<std::string>& args, std::istream& in, std::ostream& out, std::ostream& err,
                 const std::filesystem::path& workingDirectory);

}  // namespace kvx
