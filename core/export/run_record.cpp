/*
 * Turns a RunRecord into keys of an ordered JSON object and reads them back. PutRunRecord always
 * writes the threshold, the salt, ct and temperature conditions, within_pools and version, and
 * writes the other settings only when they differ from their defaults. ReadRunRecord takes a
 * missing optional key as that default, so each function reads what the other writes. Conditions
 * are stored as typed text beside a parsed value, but only the text is read back, apart from the
 * threshold, whose value is read too.
 */
#include "core/export/run_record.hpp"

#include <fmt/format.h>

#include <limits>
#include <nlohmann/json.hpp>
#include <optional>

#include "core/common/error_codes.hpp"
#include "core/common/number_text.hpp"
#include "core/common/utf8_text.hpp"

namespace vantrel {
namespace {

using Json = nlohmann::ordered_json;

// Pairs the text as given with the number ParseNumber finds in it, or with null when it finds
// none, so a reader of the record gets both forms.
Json Condition(const std::string& text) {
    Json j;
    j["text"] = Utf8Text(text);
    if (const auto value = ParseNumber(text))
        j["value"] = *value;
    else
        j["value"] = nullptr;
    return j;
}

// A key's value of the kind `T`, or `absent` where the record leaves it out.
template <class T>
T Optional(const Json& in, const char* key, T absent) {
    // Used for keys that PutRunRecord leaves out at their default; a key that is present but of
    // another kind still throws from get<T>().
    return in.contains(key) ? in.at(key).get<T>() : absent;
}

}  // namespace

std::string_view ProgramVersion() {
    return VANTREL_VERSION;
}

void PutRunRecord(Json& s, const RunRecord& run) {
    // The JSON library writes a threshold of minus infinity as null; ReadRunRecord turns that null
    // back into minus infinity.
    s["threshold"] = {{"text", Utf8Text(run.thresholdText)}, {"value", run.threshold}};
    if (run.cutOffs.maxDeltaG) s["max_delta_g"] = *run.cutOffs.maxDeltaG;
    if (run.cutOffs.minTm) s["min_tm"] = *run.cutOffs.minTm;
    if (run.degenerate != DegenerateMode::Off) s["degenerate"] = DegenerateModeName(run.degenerate);
    if (!run.tails.left.empty()) s["tail_left"] = Utf8Text(run.tails.left);
    if (!run.tails.right.empty()) s["tail_right"] = Utf8Text(run.tails.right);
    if (run.positions.threePrimeWithin > 0)
        s["three_prime_within"] = run.positions.threePrimeWithin;
    if (run.positions.hideTailOnly) s["hide_tail_only"] = true;
    s["salt"] = Condition(run.saltText);
    s["ct"] = Condition(run.ctText);
    s["temp"] = Condition(run.dgTempText);
    // Named only when used, so a run without them keeps its bytes.
    if (!run.mgText.empty() || !run.dntpText.empty()) {
        s["mg"] = Condition(run.mgText);
        s["dntp"] = Condition(run.dntpText);
    }
    s["within_pools"] = run.withinPools;
    s["version"] = Utf8Text(run.version);
}

Result<RunRecord> ReadRunRecord(const Json& in) {
    // `at` names the key about to be read and is updated before each access, so the catch below
    // can say which key was missing or of the wrong kind.
    const char* at = "the run";
    try {
        RunRecord run;
        at = "threshold";
        run.thresholdText = in.at("threshold").at("text").get<std::string>();
        // Any score's minimum, minus infinity, is no JSON number.
        const Json& value = in.at("threshold").at("value");
        run.threshold =
            value.is_null() ? -std::numeric_limits<double>::infinity() : value.get<double>();
        at = "max_delta_g";
        if (in.contains(at)) run.cutOffs.maxDeltaG = in.at(at).get<double>();
        at = "min_tm";
        if (in.contains(at)) run.cutOffs.minTm = in.at(at).get<double>();
        at = "degenerate";
        // A missing key means "off", matching PutRunRecord, which leaves the key out for Off; a
        // name that ParseDegenerateMode does not know is refused.
        const auto mode = ParseDegenerateMode(Optional<std::string>(in, at, "off"));
        if (!mode) return Error{kShardRecordMissing, "\"degenerate\" names no degenerate mode"};
        run.degenerate = *mode;
        at = "tail_left";
        run.tails.left = Optional<std::string>(in, at, "");
        at = "tail_right";
        run.tails.right = Optional<std::string>(in, at, "");
        at = "three_prime_within";
        // The default's type picks T: 0 reads an int here and false reads a bool on the next
        // setting.
        run.positions.threePrimeWithin = Optional(in, at, 0);
        at = "hide_tail_only";
        run.positions.hideTailOnly = Optional(in, at, false);
        at = "salt";
        run.saltText = in.at(at).at("text").get<std::string>();
        at = "ct";
        run.ctText = in.at(at).at("text").get<std::string>();
        at = "temp";
        run.dgTempText = in.at(at).at("text").get<std::string>();
        at = "mg";
        // mg and dntp are read only when present; a record without them leaves both texts empty,
        // as PutRunRecord wrote it.
        if (in.contains(at)) run.mgText = in.at(at).at("text").get<std::string>();
        at = "dntp";
        if (in.contains(at)) run.dntpText = in.at(at).at("text").get<std::string>();
        at = "within_pools";
        run.withinPools = in.at(at).get<bool>();
        at = "version";
        run.version = in.at(at).get<std::string>();
        return run;
    } catch (const Json::exception&) {
        return Error{kShardRecordMissing,
                     fmt::format("\"{}\" is missing or of the wrong kind", at)};
    }
}

}  // namespace vantrel
