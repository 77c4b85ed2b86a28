/*
 * Expands a JSON document in place: "${name}" in string values gives way to parameters, and repeat
 * entries of arrays give way to their copies. Expander walks the tree with two paths to the
 * current value, one in the expanded document and one in the source. Where the two part, it
 * records the pair in SourcePlaces, whose Of() later leads a place in the expanded document back
 * to what was written. Errors are collected and the walk goes on to the neighbouring values, so
 * one pass can report several.
 */
#include "engine/data/DataExpansion.h"

#include <cstdint>
#include <limits>
#include <vector>

#include "engine/data/JsonText.h"

namespace engine {

using nlohmann::json;

// The longest recorded prefix wins, being the innermost copy. With "/list/3" recorded from
// "/list/1/each", the place "/list/3/x" becomes "/list/1/each/x". The '/' test keeps "/list/30"
// from matching "/list/3". A place that nothing covers comes back unchanged, with `note` emptied.
std::string SourcePlaces::Of(const std::string& place, std::string& note) const {
    const Entry* best = nullptr;
    for (const Entry& e : entries_) {
        const bool covers = place.compare(0, e.expanded.size(), e.expanded) == 0 &&
                            (place.size() == e.expanded.size() || place[e.expanded.size()] == '/');
        // A value put in whole is inside the copy that holds it: at the same place, it is the nearer.
        if (covers && (!best || e.expanded.size() > best->expanded.size() ||
                       (e.whole && e.expanded.size() == best->expanded.size())))
            best = &e;
    }
    note = best ? best->note : std::string();
    // The rest of the path exists only inside the parameter's value, not in the source at this
    // spot, so it is dropped.
    if (best && best->whole) return best->source;
    return best ? best->source + place.substr(best->expanded.size()) : place;
}

void SourcePlaces::Add(std::string expanded, std::string source, std::string note) {
    // Of() returns an uncovered place as it is, so such an entry would add nothing.
    if (expanded == source && note.empty()) return;
    entries_.push_back({std::move(expanded), std::move(source), std::move(note)});
}

// Kept even when both places are equal, since the entry still makes Of() cut off the path below
// it.
void SourcePlaces::AddWhole(std::string expanded, std::string source, std::string note) {
    entries_.push_back({std::move(expanded), std::move(source), std::move(note), true});
}

namespace {

// Asked of array elements only; an object with a "repeat" key elsewhere is ordinary data.
bool IsRepeat(const json& v) { return v.is_object() && v.contains("repeat"); }

// How many values `v` holds, itself included; without recursion, as values may nest deeply.
long long CountValues(const json& v) {
    // For example, [1, [2, 3]] counts 5: two lists and three numbers.
    long long n = 0;
    std::vector<const json*> open{&v};
    while (!open.empty()) {
        const json* at = open.back();
        open.pop_back();
        ++n;
        if (at->is_structured())
            for (const json& child : *at) open.push_back(&child);
    }
    return n;
}

// An integer as a 64-bit signed one; false for an unsigned one beyond its range.
bool ToInt64(const json& v, std::int64_t& out) {
    if (v.is_number_unsigned() && v.get<std::uint64_t>() > static_cast<std::uint64_t>(INT64_MAX)) return false;
    out = v.get<std::int64_t>();
    return true;
}

// AddSteps knows no place to report at, so it returns this and ApplyStep words the error.
enum class StepResult { Added, WrongShape, OutOfRange };

// Serves one document: the path, the notes and the count of made values run through the whole
// walk. It keeps references to its constructor's arguments, which must outlive it.
class Expander {
public:
    Expander(const std::string& file, SourcePlaces& places, std::vector<LoadError>& errors)
        : file_(file), places_(places), errors_(errors) {}

    bool ok = true;

    // Object keys are not expanded, and numbers, booleans and null stay as they are. What a
    // parameter brings in is not walked again, so a "${" or a repeat inside its value stays as
    // written.
    void Walk(json& v, const Parameters& p) {
        if (v.is_string()) {
            Substitute(v, p);
        } else if (v.is_object()) {
            for (auto it = v.begin(); it != v.end(); ++it) {
                // A '/' inside a key would read as a path separator; JSON Pointer writes "a/b" as
                // "a~1b".
                const std::string key = JsonPointerEscape(it.key());
                Push(key, key);
                Walk(it.value(), p);
                Pop();
            }
        } else if (v.is_array()) {
            WalkArray(v, p);
        }
    }

private:
    // One level of the path. The source side may span two levels, as "1/each" does for a copy made
    // by the repeat at index 1.
    struct Step {
        std::string expanded;
        std::string source;
    };

    void Push(std::string expanded, std::string source) { path_.push_back({std::move(expanded), std::move(source)}); }
    void Pop() { path_.pop_back(); }

    std::string SourcePlace() const {
        std::string s;
        for (const Step& step : path_) s += "/" + step.source;
        return s;
    }
    std::string ExpandedPlace() const {
        std::string s;
        for (const Step& step : path_) s += "/" + step.expanded;
        return s;
    }
    // Records the current place with the index of each open repeat, outermost first: "in the copy
    // with i = 2, i = 0".
    void Record() {
        std::string note;
        for (const std::string& n : notes_) note += (note.empty() ? "" : ", ") + n;
        places_.Add(ExpandedPlace(), SourcePlace(), note.empty() ? note : "in the copy with " + note);
    }

    void Error(const std::string& place, std::string message) {
        errors_.push_back({file_, place, std::move(message)});
        ok = false;
    }

    static std::string Known(const Parameters& p) {
        if (p.empty()) return "none is given here";
        std::string names;
        for (const auto& [name, value] : p) names += (names.empty() ? "" : ", ") + name;
        return "the parameters here: " + names;
    }

    // Replaces the "${name}"s of a string; a string that is one "${name}" takes the value itself.
    void Substitute(json& v, const Parameters& p) {
        const std::string s = v.get<std::string>();
        std::size_t pos = s.find("${");
        if (pos == std::string::npos) return;
        std::string text;
        std::size_t at = 0;
        while (pos != std::string::npos) {
            const std::size_t end = s.find('}', pos + 2);
            if (end == std::string::npos) {
                Error(SourcePlace(), "a \"${\" without its closing \"}\"");
                return;
            }
            const std::string name = s.substr(pos + 2, end - pos - 2);
            const auto it = p.find(name);
            if (it == p.end()) {
                Error(SourcePlace(), "no parameter \"" + name + "\" (" + Known(p) + ")");
                return;
            }
            // The value keeps its JSON type here: with n = 3, "${n}" becomes the number 3, while
            // "x${n}" becomes the text "x3".
            if (pos == 0 && end == s.size() - 1) {
                v = it->second;
                if (v.is_number() || v.is_boolean()) places_.AddScalarParameter(ExpandedPlace());
                // A fault inside the list or object is reported at the "${name}" that brought it.
                if (v.is_structured()) {
                    std::string note;
                    for (const std::string& n : notes_) note += (note.empty() ? "in the copy with " : ", ") + n;
                    note += (note.empty() ? "" : "; ") + std::string("in the value of parameter \"") + name + "\"";
                    places_.AddWhole(ExpandedPlace(), SourcePlace(), note);
                }
                return;
            }
            text += s.substr(at, pos - at);
            const json& value = it->second;
            if (value.is_string()) {
                text += value.get<std::string>();
            } else if (value.is_number() || value.is_boolean()) {
                text += value.dump();
            } else {
                Error(SourcePlace(), "parameter \"" + name + "\" is " + JsonTypeName(value) +
                                         "; only a string, a number or a boolean can stand inside a text");
                return;
            }
            at = end + 1;
            // The search goes on in the original string, not in the text built so far, so a "${"
            // inside an inserted value is left alone.
            pos = s.find("${", at);
        }
        text += s.substr(at);
        // Assigned only at the end: a string with an error keeps its original text.
        v = text;
    }

    void WalkArray(json& array, const Parameters& p) {
        bool hasRepeat = false;
        for (const json& e : array) hasRepeat = hasRepeat || IsRepeat(e);
        // Without a repeat no index shifts, so elements are walked in place and no mapping is
        // needed.
        if (!hasRepeat) {
            for (std::size_t i = 0; i < array.size(); ++i) {
                Push(std::to_string(i), std::to_string(i));
                Walk(array[i], p);
                Pop();
            }
            return;
        }
        json out = json::array();
        for (std::size_t i = 0; i < array.size(); ++i) {
            json& e = array[i];
            if (IsRepeat(e)) {
                Repeat(e, p, i, out);
                continue;
            }
            // The index in the result differs from the written one once a repeat went before:
            // after a repeat of 3 at index 0, the element written at 1 lands at 3.
            Push(std::to_string(out.size()), std::to_string(i));
            Record();
            Walk(e, p);
            Pop();
            out.push_back(std::move(e));
        }
        array = std::move(out);
    }

    // An integer of the repeat after its own parameters are put in, or false (reported).
    bool ReadCount(json& v, const Parameters& p, const std::string& key, long long low, long long high,
                   long long& out) {
        Push(key, key);
        // Walked first so that the integer may come from a parameter, as in "${n}".
        Walk(v, p);
        bool ok = false;
        // The JSON library stores parsed non-negative integers as unsigned, while a repeat's "i"
        // is a signed sum, so both kinds are read. This branch does not compare with `low`, so
        // callers must pass a `low` of at most 0 and a `high` that is not negative.
        if (v.is_number_unsigned()) {
            ok = v.get<std::uint64_t>() <= static_cast<std::uint64_t>(high);
            if (ok) out = static_cast<long long>(v.get<std::uint64_t>());
        } else if (v.is_number_integer()) {
            out = v.get<std::int64_t>();
            ok = out >= low && out <= high;
        }
        if (!ok)
            Error(SourcePlace(), "expected an integer from " + std::to_string(low) + " to " + std::to_string(high) +
                                     ", got " + (v.is_number() ? v.dump() : JsonTypeName(v)));
        Pop();
        return ok;
    }

    // Checks every part of the entry before making any copy, so one pass reports all its faults.
    // Success is judged by the number of errors since the start, because `ok` may already be false
    // from another part of the document.
    void Repeat(json& entry, const Parameters& p, std::size_t index, json& out) {
        const std::string at = std::to_string(index);
        Push(at, at);
        const std::string repeatPlace = SourcePlace();
        const std::size_t errorsBefore = errors_.size();
        for (auto it = entry.begin(); it != entry.end(); ++it)
            if (it.key() != "repeat" && it.key() != "from" && it.key() != "each" && it.key() != "step")
                Error(repeatPlace + "/" + JsonPointerEscape(it.key()),
                      "unknown key of a repeat (it takes \"repeat\", \"each\", \"from\" and \"step\")");
        long long count = 0;
        long long from = 0;
        ReadCount(entry["repeat"], p, "repeat", 0, kMaxRepeat, count);
        // The upper limit leaves room for kMaxRepeat, so that `from` plus any copy's number still
        // fits an int.
        if (entry.contains("from"))
            ReadCount(entry["from"], p, "from", std::numeric_limits<int>::min(),
                      std::numeric_limits<int>::max() - kMaxRepeat, from);
        if (!entry.contains("each")) Error(repeatPlace, "a repeat needs the \"each\" value that it copies");
        const json* step = nullptr;
        if (entry.contains("step")) {
            json& s = entry["step"];
            Push("step", "step");
            // Walked once, with the outer parameters: "${i}" in a step means an enclosing repeat's
            // index, not this one's.
            Walk(s, p);
            if (!s.is_object()) Error(SourcePlace(), "expected an object of {key: delta}, got " + JsonTypeName(s));
            else step = &s;
            Pop();
        }
        Pop();
        if (errors_.size() != errorsBefore) return;
        // Charged before copying: a repeat of repeats would otherwise run out of memory first.
        const long long values = count * CountValues(entry["each"]);
        if (values > kMaxRepeatValues - made_) {
            Error(repeatPlace, "the repeats of this file would make more than " + std::to_string(kMaxRepeatValues) +
                                   " values (this one " + std::to_string(values) + ")");
            return;
        }
        made_ += values;
        for (long long k = 0; k < count; ++k) {
            Parameters withIndex = p;
            // Hides an outer "i" inside the copy only. With "from" 5 and 3 copies it is 5, 6, 7.
            // The inner "from" is read before this, so it can use the outer "i".
            withIndex["i"] = from + k;
            json copy = entry["each"];
            // The copy is appended only after its walk, so the size of `out` is the index it will
            // have.
            Push(std::to_string(out.size()), at + "/each");
            notes_.push_back("i = " + std::to_string(from + k));
            Record();
            Walk(copy, withIndex);
            // Applied after the walk, when a field written as "${x}" already holds its number. It
            // counts copies from 0 whatever "from" is: x = 10 with a step of 5 gives 10, 15, 20.
            if (errors_.size() == errorsBefore && step) ApplyStep(copy, *step, k, repeatPlace + "/step");
            notes_.pop_back();
            Pop();
            if (errors_.size() != errorsBefore) break;  // reported once for the repeat, not once per copy
            out.push_back(std::move(copy));
        }
    }

    // Adds k times `delta` to `value`: numbers, or lists of numbers of one length.
    static StepResult AddSteps(json& value, const json& delta, long long k) {
        if (value.is_number() && delta.is_number()) {
            // Two integers stay an integer, and an overflow is reported instead of wrapping: 10
            // with delta -3 and k = 2 gives 4. If either is a fraction, the sum is a double.
            if (value.is_number_integer() && delta.is_number_integer()) {
                std::int64_t from = 0;
                std::int64_t by = 0;
                std::int64_t grown = 0;
                std::int64_t sum = 0;
                if (!ToInt64(value, from) || !ToInt64(delta, by) || __builtin_mul_overflow(by, k, &grown) ||
                    __builtin_add_overflow(from, grown, &sum))
                    return StepResult::OutOfRange;
                value = sum;
            } else {
                value = value.get<double>() + static_cast<double>(k) * delta.get<double>();
            }
            return StepResult::Added;
        }
        if (!value.is_array() || !delta.is_array() || value.size() != delta.size()) return StepResult::WrongShape;
        // The whole list is checked before any element changes, which also refuses nested lists.
        // After that, an element can fail only by its range.
        for (std::size_t i = 0; i < value.size(); ++i)
            if (!value[i].is_number() || !delta[i].is_number()) return StepResult::WrongShape;
        for (std::size_t i = 0; i < value.size(); ++i)
            if (AddSteps(value[i], delta[i], k) != StepResult::Added) return StepResult::OutOfRange;
        return StepResult::Added;
    }

    bool ApplyStep(json& copy, const json& step, long long k, const std::string& stepPlace) {
        if (!copy.is_object()) {
            Error(stepPlace, "a step needs each copy to be an object, got " + JsonTypeName(copy));
            return false;
        }
        for (auto it = step.begin(); it != step.end(); ++it) {
            const std::string place = stepPlace + "/" + JsonPointerEscape(it.key());
            // Checked before the lookup below, because operator[] would insert a null under a key
            // that is not there.
            if (!copy.contains(it.key())) {
                Error(place, "each copy needs a \"" + it.key() + "\" for the step to add to");
                return false;
            }
            switch (AddSteps(copy[it.key()], it.value(), k)) {
            case StepResult::Added: break;
            case StepResult::WrongShape:
                Error(place, "expected a number, or a list of numbers as long as the copy's \"" + it.key() + "\"");
                return false;
            case StepResult::OutOfRange:
                Error(place, "the step takes the copy's \"" + it.key() + "\" beyond the range of an integer");
                return false;
            }
        }
        return true;
    }

    const std::string& file_;
    SourcePlaces& places_;
    std::vector<LoadError>& errors_;
    // From the root to the current value. Every Push needs its Pop, also when an error ends a step
    // early, or all later places would be wrong.
    std::vector<Step> path_;
    // One note per repeat being copied, outermost first.
    std::vector<std::string> notes_;
    long long made_ = 0;  // values made by the repeats so far
};

}  // namespace

// Returns false if this expansion reported an error; errors already in the list do not count.
// `doc` may then be partly expanded.
bool ExpandDocument(json& doc, const Parameters& parameters, const std::string& file, SourcePlaces& places,
                    std::vector<LoadError>& errors) {
    Expander expander(file, places, errors);
    expander.Walk(doc, parameters);
    return expander.ok;
}

}  // namespace engine
