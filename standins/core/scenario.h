#pragma once
// The script a test hands the stand-in core through TESSAVO_SCENARIO: how to
// bend replies (delay, silence, wrong data, odd framing) and what to push or
// print on its own. The format is described in README.md.

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <QByteArray>

#include "base/json.h"

namespace corvanta::standins {

using Millis = std::chrono::milliseconds;

enum class LineEnding { lf, crlf, cr };

// Where a written line is cut into separate writes.
struct Cut {
    enum class Kind { byteOffset, midChar, beforeLf };
    Kind kind = Kind::byteOffset;
    qsizetype offset = 0;
};

// How one line goes onto the socket.
struct Framing {
    std::optional<LineEnding> lineEnding;  // absent: the scenario's default
    std::vector<Cut> split;
    Millis chunkGap{50};
    std::optional<int> padTo;  // pad the JSON text to this many UTF-16 units
};

struct Action {
    enum class Kind { event, line, stderrText, wait, exit, extraConnection };
    Kind kind = Kind::wait;
    base::Json event;   // event: the {"type","data"} object
    QByteArray text;    // line (raw bytes, also from lineBase64), stderrText
    Millis wait{0};
    int exitCode = 0;
    Framing framing;
};

// How to answer one call of a method.
struct Rule {
    Millis delay{0};
    bool reply = true;
    int repeat = 1;
    bool hold = false;     // keep the reply back until a call with release
    bool release = false;  // send the replies held back before this one
    std::optional<base::Json> data, code, id, method;  // replace the reply's values
    std::vector<std::string> omit;                     // reply keys left out
    Framing framing;
    std::vector<Action> then;
};

class ScenarioError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct Scenario {
    LineEnding lineEnding = LineEnding::lf;
    bool ignoreSigterm = false;
    std::vector<Action> onStart;    // before connecting: stderr, waitMs, exit only
    std::vector<Action> onConnect;
    std::map<std::string, int> delays;  // asyncTestDelay values by proxy name
    // One rule for every call, or one per call in order (null or past the
    // end: the normal answer).
    std::map<std::string, std::variant<Rule, std::vector<std::optional<Rule>>>> methods;

    // The rule for the call with 0-based index callIndex of method.
    std::optional<Rule> ruleFor(const std::string& method, int callIndex) const;
};

// Reads the scenario file; an empty path gives the empty scenario.
Scenario loadScenario(const QString& path);
Scenario parseScenario(const base::Json& root);

}  // namespace corvanta::standins
