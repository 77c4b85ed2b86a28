/*
 * Reads a JSON document into a Model and, if no error came up, has the mesh built from its parts.
 * ReadModel checks the asset's class and hands over to a ModelReader, which sends each top-level
 * field to a method of its own. Errors are collected with their place in the document while
 * reading goes on, so one load can report several mistakes. Checks that need both parts and slots
 * wait until all fields are read.
 */
#include "engine/render/Model.h"

#include "engine/data/JsonText.h"

#include <cmath>
#include <nlohmann/json.hpp>
#include <sstream>

namespace engine {

using nlohmann::json;

// An index outside the slots gives light grey. That includes slot 0 of a model without slots,
// which Read accepts.
Color Model::SlotColor(int slot) const {
    if (slot < 0 || slot >= static_cast<int>(slots.size())) return Color(0.8f, 0.8f, 0.8f, 1.0f);
    return slots[static_cast<std::size_t>(slot)].color;
}

namespace {

// Name returns an index into this table that is cast to PartShape, so the order must match that
// enum.
const char* const kShapeNames[] = {"box", "cylinder", "cone", "sphere", "capsule", "wedge", "torus"};
// Cast to PartJoint in the same way, so the order matters here too.
const char* const kJointNames[] = {"none", "armLeft", "armRight", "legLeft", "legRight"};

// Serves one document and one model. Slots, parts and pose states are appended, so the model
// should come in empty; parts already there would also put partPlaces_ out of step. It keeps
// references, so the model, file name and error list must outlive it.
class ModelReader {
public:
    ModelReader(Model& model, const std::string& file, std::vector<LoadError>& errors)
        : model_(model), file_(file), errors_(errors) {}

    void Read(const json& doc) {
        if (!doc.is_object()) {
            Error("", "expected an object, got " + JsonTypeName(doc));
            return;
        }
        for (auto it = doc.begin(); it != doc.end(); ++it) {
            const std::string place = "/" + JsonPointerEscape(it.key());
            // Accepted without being read, so that it is not reported as unknown.
            if (it.key() == "type") continue;
            if (it.key() == "slots") ReadSlots(*it, place);
            else if (it.key() == "parts") ReadParts(*it, place);
            else if (it.key() == "pose") ReadPose(*it, place);
            else if (it.key() == "scroll") ReadScroll(*it, place);
            else Error(place, "unknown field of Model");
        }
        // A missing field and an empty array get different messages. When "parts" is not an array,
        // ReadParts has already reported it, and the is_array test avoids a second error.
        if (!doc.contains("parts")) Error("/parts", "a model needs its \"parts\"");
        else if (model_.parts.empty() && doc["parts"].is_array()) Error("/parts", "a model needs at least one part");
        // The caller's list may already hold errors from elsewhere, so only growth from here on
        // counts.
        const std::size_t before = errors_.size();
        for (std::size_t i = 0; i < model_.parts.size(); ++i) {
            const int slot = model_.parts[i].slot;
            // This has to follow the loop over the fields: nlohmann::json iterates keys in sorted
            // order, so "parts" is read before "slots". With 2 slots, 0 and 1 pass and 2 is an
            // error; with none, the count is taken as 1 and only slot 0 passes.
            if (slot >= static_cast<int>(std::max<std::size_t>(model_.slots.size(), 1)))
                Error(partPlaces_[i] + "/slot", "slot " + std::to_string(slot) + " is not among the model's " +
                                                    std::to_string(std::max<std::size_t>(model_.slots.size(), 1)) +
                                                    " slots");
        }
        // After an error the mesh stays unbuilt, although the fields read so far remain in the
        // model.
        if (errors_.size() != before || !ok_) return;
        std::string error;
        if (!BuildModelMesh(model_.parts, model_.mesh, error)) Error("/parts", error);
    }

private:
    void Error(const std::string& place, std::string message) {
        ok_ = false;
        errors_.push_back({file_, place, std::move(message)});
    }

    // On failure `out` keeps its old value, so a bad field leaves the part's default in place. The
    // range is checked on the double, before narrowing to float.
    bool Number(const json& v, const std::string& place, float& out, float min, float max) {
        if (!v.is_number()) {
            Error(place, "expected a number, got " + JsonTypeName(v));
            return false;
        }
        const double d = v.get<double>();
        if (!std::isfinite(d) || d < min || d > max) {
            std::ostringstream range;
            range << "expected a number from " << min << " to " << max << ", got " << v.dump();
            Error(place, range.str());
            return false;
        }
        out = static_cast<float>(d);
        return true;
    }

    bool Vec3(const json& v, const std::string& place, vec3& out, float min, float max) {
        if (!v.is_array() || v.size() != 3) {
            Error(place, "expected an array of 3 numbers, got " + JsonTypeName(v));
            return false;
        }
        bool ok = true;
        // Number stands before `ok` in the && so that it runs for all three components and each
        // bad one is reported.
        for (int i = 0; i < 3; ++i)
            ok = Number(v[static_cast<std::size_t>(i)], place + "/" + std::to_string(i), out[i], min, max) && ok;
        return ok;
    }

    bool ReadColor(const json& v, const std::string& place, Color& out) {
        if (v.is_array() && (v.size() == 3 || v.size() == 4)) {
            for (std::size_t i = 0; i < v.size(); ++i)
                if (!Number(v[i], place + "/" + std::to_string(i), out[static_cast<int>(i)], 0.0f, 1.0f)) return false;
            // Three numbers mean opaque, whatever alpha `out` held before.
            if (v.size() == 3) out.w = 1.0f;
            return true;
        }
        if (v.is_string()) {
            const std::string s = v.get<std::string>();
            // Checking the digits first means std::stoi below cannot throw.
            if ((s.size() == 7 || s.size() == 9) && s[0] == '#' &&
                s.find_first_not_of("0123456789abcdefABCDEF", 1) == std::string::npos) {
                float c[4] = {0, 0, 0, 1};
                // Takes two digits at a time, with i / 2 as the channel: "#ff8000" gives i = 1, 3,
                // 5 and so 1, 128/255 and 0, leaving alpha at 1. With nine characters, i = 7 fills
                // alpha.
                for (std::size_t i = 1; i + 1 < s.size(); i += 2)
                    c[i / 2] = static_cast<float>(std::stoi(s.substr(i, 2), nullptr, 16)) / 255.0f;
                out = Color(c[0], c[1], c[2], c[3]);
                return true;
            }
        }
        Error(place, "expected a colour (\"#rrggbb\" or [r, g, b]), got " + v.dump());
        return false;
    }

    void ReadSlots(const json& v, const std::string& place) {
        if (!v.is_array()) {
            Error(place, "expected an array, got " + JsonTypeName(v));
            return;
        }
        // Reading goes on after this error, so mistakes inside the slots are reported too.
        if (v.size() > static_cast<std::size_t>(Model::kMaxSlots))
            Error(place, "at most " + std::to_string(Model::kMaxSlots) + " slots, got " + std::to_string(v.size()));
        for (std::size_t i = 0; i < v.size(); ++i) {
            const std::string at = place + "/" + std::to_string(i);
            ModelSlot slot;
            if (!v[i].is_object()) {
                Error(at, "expected an object, got " + JsonTypeName(v[i]));
                continue;
            }
            for (auto it = v[i].begin(); it != v[i].end(); ++it) {
                const std::string key = at + "/" + JsonPointerEscape(it.key());
                if (it.key() == "name") {
                    if (it->is_string()) slot.name = it->get<std::string>();
                    else Error(key, "expected a string, got " + JsonTypeName(*it));
                } else if (it.key() == "color") {
                    ReadColor(*it, key, slot.color);
                } else {
                    Error(key, "unknown field of a model slot");
                }
            }
            // Pushed even when a field was bad, so that the slots after it keep their indices.
            model_.slots.push_back(slot);
        }
    }

    // Finds the string in a table and returns its index: "cone" among the shapes gives 2. A value
    // that is not a string ends in the same error, which lists the accepted names.
    template <std::size_t N>
    bool Name(const json& v, const std::string& place, const char* const (&names)[N], int& out, const char* what) {
        if (v.is_string())
            for (std::size_t i = 0; i < N; ++i)
                if (v.get<std::string>() == names[i]) {
                    out = static_cast<int>(i);
                    return true;
                }
        std::string list;
        for (std::size_t i = 0; i < N; ++i)
            list += (i ? ", " : "") + std::string(names[i]);
        Error(place, std::string("unknown ") + what + " " + v.dump() + " (one of " + list + ")");
        return false;
    }

    void ReadParts(const json& v, const std::string& place) {
        if (!v.is_array()) {
            Error(place, "expected an array, got " + JsonTypeName(v));
            return;
        }
        for (std::size_t i = 0; i < v.size(); ++i) {
            const std::string at = place + "/" + std::to_string(i);
            if (!v[i].is_object()) {
                Error(at, "expected an object, got " + JsonTypeName(v[i]));
                continue;
            }
            ModelPart part;
            // The part is still read with its default shape, so its other fields get checked as
            // well.
            if (!v[i].contains("shape")) Error(at + "/shape", "a part needs its \"shape\"");
            for (auto it = v[i].begin(); it != v[i].end(); ++it) {
                const std::string key = at + "/" + JsonPointerEscape(it.key());
                const std::string& k = it.key();
                int index = 0;
                float f = 0.0f;
                if (k == "shape") {
                    if (Name(*it, key, kShapeNames, index, "shape")) part.shape = static_cast<PartShape>(index);
                } else if (k == "size") {
                    Vec3(*it, key, part.size, 0.001f, 1000.0f);
                } else if (k == "position") {
                    Vec3(*it, key, part.position, -1000.0f, 1000.0f);
                } else if (k == "rotation") {
                    Vec3(*it, key, part.rotation, -3600.0f, 3600.0f);
                } else if (k == "slot") {
                    // Only the general limit is tested here; Read compares with the model's real
                    // slots later. A value such as 1.5 is within the range, so the test for a
                    // whole number is separate.
                    if (Number(*it, key, f, 0.0f, static_cast<float>(Model::kMaxSlots - 1))) {
                        if (f != std::floor(f)) Error(key, "expected a whole slot number, got " + it->dump());
                        part.slot = static_cast<int>(f);
                    }
                } else if (k == "bevel") {
                    Number(*it, key, part.bevel, 0.0f, 100.0f);
                } else if (k == "smooth") {
                    if (it->is_boolean()) part.smooth = it->get<bool>();
                    else Error(key, "expected a boolean, got " + JsonTypeName(*it));
                } else if (k == "segments") {
                    if (Number(*it, key, f, 3.0f, 64.0f)) part.segments = static_cast<int>(f);
                } else if (k == "top") {
                    Number(*it, key, part.top, 0.0f, 1.0f);
                } else if (k == "tube") {
                    Number(*it, key, part.tube, 0.0f, 100.0f);
                } else if (k == "joint") {
                    if (Name(*it, key, kJointNames, index, "joint")) part.joint = static_cast<PartJoint>(index);
                } else if (k == "pivot") {
                    // A pivot counts only when all three of its numbers were valid.
                    part.hasPivot = Vec3(*it, key, part.pivot, -1000.0f, 1000.0f);
                } else {
                    Error(key, "unknown field of a model part");
                }
            }
            model_.parts.push_back(part);
            // Must go together with the push above, since Read looks up a part's place by its
            // index in the model.
            partPlaces_.push_back(at);
        }
    }

    // A json value that is not a string compares unequal to all three letters and so ends in the
    // error.
    void ReadScroll(const json& v, const std::string& place) {
        if (v == "x") model_.scrollAxis = 0;
        else if (v == "y") model_.scrollAxis = 1;
        else if (v == "z") model_.scrollAxis = 2;
        else Error(place, "expected \"x\", \"y\" or \"z\", got " + v.dump());
    }

    void ReadPose(const json& v, const std::string& place) {
        if (!v.is_object()) {
            Error(place, "expected an object, got " + JsonTypeName(v));
            return;
        }
        for (auto it = v.begin(); it != v.end(); ++it) {
            const std::string key = place + "/" + JsonPointerEscape(it.key());
            // Picks the list that this key fills; null marks an unknown pose.
            std::vector<std::string>* states = it.key() == "walk"    ? &model_.pose.walk
                                               : it.key() == "carry" ? &model_.pose.carry
                                               : it.key() == "sit"   ? &model_.pose.sit
                                                                     : nullptr;
            if (!states) {
                Error(key, "unknown pose (walk, carry or sit)");
                continue;
            }
            if (!it->is_array()) {
                Error(key, "expected an array of animator state names, got " + JsonTypeName(*it));
                continue;
            }
            for (std::size_t i = 0; i < it->size(); ++i) {
                // A bad entry is reported by its index, and the names around it are still taken.
                if ((*it)[i].is_string()) states->push_back((*it)[i].get<std::string>());
                else Error(key + "/" + std::to_string(i), "expected a state name, got " + JsonTypeName((*it)[i]));
            }
        }
    }

    Model& model_;
    const std::string& file_;
    std::vector<LoadError>& errors_;
    // The place in the document of each part in the model. The indices can differ: entries that
    // are not objects are skipped, so after one such entry at /parts/0, part 0 of the model has
    // the place /parts/1.
    std::vector<std::string> partPlaces_;
    // Cleared by the first Error and not set again, so one mistake in any field prevents the mesh
    // from being built.
    bool ok_ = true;
};

} // namespace

// An asset of another class is reported and left untouched. The reader is a temporary that lives
// only for this call, which keeps its references valid.
void ReadModel(Asset& asset, const json& doc, const std::string& file, std::vector<LoadError>& errors) {
    auto* model = dynamic_cast<Model*>(&asset);
    if (!model) {
        errors.push_back({file, "/type", "not a model"});
        return;
    }
    ModelReader(*model, file, errors).Read(doc);
}

} // namespace engine
