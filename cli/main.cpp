// kelvoran: look up foods from a terminal or a script. The exact searches are the library's own
// lookups; the default, forgiving ones use host/forgiving_search.h over the records FoodPicker gives.
#include <csignal>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "cli/batch_input.h"
#include "cli/commands.h"
#include "cli/help.h"
#include "cli/messages.h"

using namespace kelvoran::cli;

int main(int argc, char** argv) {
    std::signal(SIGPIPE, SIG_IGN);  // a reader that goes away is an EPIPE, ended quietly below
    Output out(stdout);
    RunStatus status;
    try {
        const CommandLine line = ReadCommandLine(argc, argv);
        if (line.text) {
            out.Write(*line.text);
        } else {
            for (const auto& [name, run] : kCommandRuns) {
                if (name == line.options.command) run(line.options, out, status);
            }
        }
        out.Flush();
    } catch (const UsageError& error) {
        Warn(error.what());
        std::fputs(UsageHint(error.command()).c_str(), stderr);
        return kTrouble;
    } catch (const OutputClosed&) {
        return status.value();
    } catch (const OutputFailed& failure) {
        Warn(std::string("cannot write: ") + std::strerror(failure.error));
        return kTrouble;
    } catch (const std::bad_alloc&) {
        // Never an empty or partial answer taken for a whole one: what was written stands, the run fails.
        const std::size_t line = BatchInput::LineInProgress();
        Warn(line == 0 ? "out of memory" : "out of memory reading line " + std::to_string(line));
        return kTrouble;
    }
    return status.value();
}
