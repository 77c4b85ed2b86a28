#pragma once

// Parameters and repeats of scene and template files, expanded on the parsed document before any
// object is built from it. Only loaders include this (it brings nlohmann-json).
//
// - In a string, "${name}" stands for the parameter `name`. A string that is nothing but one
//   "${name}" becomes the parameter's value with its own JSON type (a number, a list, an object);
//   elsewhere in a string the value is spliced in as text (a string as it is, a number or a
//   boolean as JSON writes it). A number or a boolean put in whole where a field takes text is read
//   as its text (a price shown on a label).
// - An array entry {"repeat": N, "each": value, "from": K, "step": {key: delta}} becomes N copies of
//   `value`, in each of which "${i}" is the copy's index (K, K + 1, ...; K defaults to 0), and each
//   key the step names (a number or a list of numbers in the copy) grows by the copy's count from
//   the first (0, 1, ...) times its delta.
#include <map>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/data/LoadError.h"

namespace engine {

// Where a place of the expanded document stands in the file: a repeat makes many entries of one
// and moves the entries after it, so an error found while building is reported at the file's own
// place, with the copy it was found in.
class SourcePlaces {
public:
    // The file's JSON pointer for `place`; `note` gets which copy of a repeat it is in ("" if none).
    std::string Of(const std::string& place, std::string& note) const;
    void Add(std::string expanded, std::string source, std::string note);
    // A list or an object put in whole from a parameter at `expanded`: the places inside it are not
    // the file's, so each of them stands for the "${name}" at `source`.
    void AddWhole(std::string expanded, std::string source, std::string note);

    // Whether the value at `place` of the expanded document is a parameter's number or boolean put
    // in whole, which a text field reads as its text.
    bool IsScalarParameter(const std::string& place) const { return scalarParameters_.count(place) > 0; }
    void AddScalarParameter(std::string place) { scalarParameters_.insert(std::move(place)); }

private:
    struct Entry {
        std::string expanded;
        std::string source;
        std::string note;
        bool whole = false;
    };
    std::vector<Entry> entries_;
    std::set<std::string> scalarParameters_;
};

using Parameters = std::map<std::string, nlohmann::json>;

// The most copies one repeat may make: far more than any hall needs, few enough that a typing slip
// cannot exhaust memory.
constexpr int kMaxRepeat = 1000;
// The most values (numbers, texts, lists, objects) the repeats of one file may make, nested
// repeats included: each is bounded by kMaxRepeat, but a repeat in a repeat multiplies.
constexpr long long kMaxRepeatValues = 100000;

// Expands `doc` in place with the given parameters. Every problem is added to `errors` at the
// file's place; false if there was any.
bool ExpandDocument(nlohmann::json& doc, const Parameters& parameters, const std::string& file, SourcePlaces& places,
                    std::vector<LoadError>& errors);

}  // namespace engine
