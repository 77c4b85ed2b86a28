/*
 * Builds the objects, templates and assets of a World from JSON files. Scenes and templates are
 * read, expanded (parameters and repeats) and handed to a FileLoader, which creates objects and
 * components and reads their fields; assets go to it unexpanded or to their type's own reader.
 * Handles and call lists may name objects that come later in the file, so the loader queues them,
 * and ResolveAll has to run after the building and while the parsed document still lives. Problems
 * are collected as LoadErrors, and a scene or template that has any is discarded.
 */
#include "engine/data/SceneFiles.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <functional>

#include <nlohmann/json.hpp>

#include "engine/data/DataExpansion.h"
#include "engine/data/JsonText.h"

#include "engine/core/ComponentType.h"
#include "engine/core/LoaderAccess.h"
#include "engine/core/World.h"
#include "engine/data/AssetCache.h"

namespace engine {

using nlohmann::json;

namespace {

// Reads and parses one file; a parse error is reported with the line and column nlohmann gives.
bool ReadJson(const std::string& fullPath, const std::string& file, json& out, std::vector<LoadError>& errors) {
    // One error string serves both steps, since parsing runs only if the file could be read. The
    // place stays empty because the failure concerns the file as a whole; it is printed as "/".
    std::string text;
    std::string error;
    if (!ReadTextFile(fullPath, text, error) || !ParseJson(text, out, error)) {
        errors.push_back({file, "", error});
        return false;
    }
    return true;
}

// How to reach a field's storage from its owner, step by step. A pending handle keeps this rather
// than an address: a later entry of the file may grow or shrink a list on the way (and free the
// storage an address would point into).
struct FieldPath {
    // For the field "count" of the third record in a list "items" the steps are {items, kSelf},
    // {items, 2}, {count, kSelf}: first the vector, then its element, then the member inside that
    // element.
    struct Step {
        const FieldInfo* field;
        // kSelf: the field itself (inside the owner or the record reached so far); otherwise the
        // element of the list field reached so far.
        std::size_t element;
    };
    // The largest size_t, which cannot be the index of a list element.
    static constexpr std::size_t kSelf = static_cast<std::size_t>(-1);

    void* owner = nullptr;  // a component's or an asset's Object base
    std::vector<Step> steps;

    // Returns an extended copy and leaves this path as it was, so the elements of a list or the
    // fields of a record can each branch off the same prefix.
    FieldPath Then(const FieldInfo* field, std::size_t element = kSelf) const {
        FieldPath next = *this;
        next.steps.push_back({field, element});
        return next;
    }
    // Null when a list on the way no longer has the element.
    void* Address() const {
        void* at = owner;
        // Each step starts at the address the step before it reached. The list is asked for its
        // element again on each call, so a vector that has reallocated since the path was made
        // still leads to its current storage.
        for (const Step& step : steps) {
            if (step.element == kSelf) {
                at = step.field->address(at);
            } else {
                if (step.element >= step.field->listSize(at)) return nullptr;
                at = step.field->listAt(at, step.element);
            }
        }
        return at;
    }
};

// A handle whose target is known only once the whole file has been built. The value points into
// the parsed document, which outlives the resolving: values are never copied (a copy recurses per
// level of nesting).
struct PendingRef {
    // Needed when resolving, to tell an object handle from a component handle and to test whether
    // a component suits the handle.
    const FieldInfo* field;
    FieldPath path;
    const json* value;
    std::string place;
};

// A call list waiting for its targets. When it is queued, `value` is known to be an array and no
// more; ResolveCalls checks the entries. No FieldInfo is kept, because the storage is a CallList
// in each case.
struct PendingCall {
    FieldPath path;
    const json* value;
    std::string place;
};

std::string Quoted(const std::string& s) { return "\"" + s + "\""; }

// Holds the state of building one file: the errors so far, the nesting depth, the first object
// built and the queued handles. BuildObject or ReadField come first, then ResolveAll once. Queued
// entries point into the JSON passed in, so the document must be neither changed nor destroyed in
// between.
class FileLoader {
public:
    // `places` turns the places of the expanded document back into the file's (none: they are the same).
    FileLoader(World& world, std::string file, bool templateMode, const SourcePlaces* places = nullptr)
        : world_(world), file_(std::move(file)), templateMode_(templateMode), places_(places) {}

    // Kept apart from the caller's list, so that BuildScene and BuildTemplate can tell from this
    // list alone whether their own build failed.
    std::vector<LoadError> errors;

    // Returns null if the entry cannot yield an object. Lesser faults, such as an unknown key or a
    // wrong field type, are recorded and building goes on, so that one run reports as many
    // problems as it can. A non-null result is therefore no sign of success; `errors` is.
    SceneObject* BuildObject(const json& spec, const std::string& place, SceneObject* parent) {
        if (!spec.is_object()) {
            Error(place, "expected an object, got " + JsonTypeName(spec));
            return nullptr;
        }
        static const char* kKeys[] = {"name", "tag", "active", "position", "rotation", "scale", "template",
                                      "with", "components", "children", "survivesLoads"};
        for (auto it = spec.begin(); it != spec.end(); ++it) {
            bool known = false;
            for (const char* k : kKeys) known = known || it.key() == k;
            if (!known) Error(place + "/" + JsonPointerEscape(it.key()), "unknown key of an object");
        }

        SceneObject* o = nullptr;
        // Checked before any object is created, so this return leaves nothing behind to discard.
        if (spec.contains("with") && !spec.contains("template")) {
            Error(place + "/with", "\"with\" gives the parameters of a \"template\", and this object names none");
            return nullptr;
        }
        if (spec.contains("template")) {
            const json& t = spec["template"];
            if (!t.is_string()) {
                Error(place + "/template", "expected a template file, got " + JsonTypeName(t));
                return nullptr;
            }
            // An empty name would be looked up as the data folder itself, a fault of no file.
            if (t.get<std::string>().empty()) {
                Error(place + "/template", "expected a template file, got an empty text");
                return nullptr;
            }
            TemplateUse use;
            if (auto with = spec.find("with"); with != spec.end()) {
                if (!with->is_object()) {
                    Error(place + "/with", "expected an object of parameter values, got " + JsonTypeName(*with));
                    return nullptr;
                }
                // The values travel as JSON text, which TemplateParameters parses again. If "with"
                // is absent or empty, use.with keeps its default.
                if (!with->empty()) use.with = with->dump();
                std::string note;
                use.file = file_;
                // BuildTemplate and TemplateParameters report this place as it stands, without the
                // SourcePlaces of this file, so it is translated here. The note on the repeat's
                // copy is not passed on.
                use.place = places_ ? places_->Of(place + "/with", note) : place + "/with";
            }
            SceneObject* tmpl = world_.Assets().LoadTemplate(t.get<std::string>(), errors, &use);
            if (!tmpl) {
                Error(place + "/template", "missing template " + t.get<std::string>());
                return nullptr;
            }
            // ApplyObject below changes this copy and not the loaded template, so other uses of
            // the same template do not see this entry's overrides.
            o = &LoaderAccess::CopyUnderConstruction(world_, *tmpl, parent);
            // A template made from another template is still a template.
            if (templateMode_ && !parent) LoaderAccess::TurnIntoTemplate(world_, *o);
        } else if (templateMode_ && !parent) {
            o = &world_.CreateTemplate("");
            // With the name empty, ApplyObject falls back to "Object" when the entry gives none.
            o->name = "";
        } else {
            o = &world_.NewObjectUnderConstruction("", parent);
        }
        // Set before ApplyObject builds the children, so it stays the outermost object of a
        // template, from which "./" paths are searched. In a scene it is the first object built.
        if (!root_) root_ = o;
        // Overriding is switched on by the use of a template. Without one the object has just been
        // made, and its entries have nothing to match.
        ApplyObject(*o, spec, place, spec.contains("template"));
        return o;
    }

    // Sets what the entry says on an object: a new one, or (`overriding`) a template copy or one of
    // its children. Only there does a named child or a component of a type the template has change
    // what the template made; anywhere else every entry makes its own child and component.
    void ApplyObject(SceneObject& o, const json& spec, const std::string& place, bool overriding) {
        if (auto it = spec.find("name"); it != spec.end()) {
            if (it->is_string()) o.name = it->get<std::string>();
            else Error(place + "/name", "expected a string, got " + JsonTypeName(*it));
        } else if (o.name.empty()) {
            // A template copy arrives with the template's name and keeps it unless the entry gives
            // another; the default is for objects whose name is still empty.
            o.name = "Object";
        }
        if (auto it = spec.find("tag"); it != spec.end()) {
            if (it->is_string()) o.tag = it->get<std::string>();
            else Error(place + "/tag", "expected a string, got " + JsonTypeName(*it));
        }
        if (auto it = spec.find("active"); it != spec.end()) {
            if (it->is_boolean()) o.SetActive(it->get<bool>());
            else Error(place + "/active", "expected a boolean, got " + JsonTypeName(*it));
        }
        if (auto it = spec.find("survivesLoads"); it != spec.end()) {
            if (it->is_boolean()) {
                // Only true has an effect; false passes the type check and leaves the object as it
                // is.
                if (it->get<bool>()) world_.MarkSurvivesLoads(o);
            } else {
                Error(place + "/survivesLoads", "expected a boolean, got " + JsonTypeName(*it));
            }
        }
        // Shared by the three reads below. ReadVec3 writes it only on success, and each setter
        // runs only after its own successful read, so a value left from an earlier key is not
        // applied.
        vec3 v;
        if (auto it = spec.find("position"); it != spec.end() && ReadVec3(*it, place + "/position", v))
            o.SetLocalPosition(v);
        if (auto it = spec.find("rotation"); it != spec.end() && ReadVec3(*it, place + "/rotation", v))
            o.SetLocalEulerAngles(v);
        if (auto it = spec.find("scale"); it != spec.end()) {
            if (it->is_number()) o.SetLocalScale(vec3(it->get<float>()));
            else if (ReadVec3(*it, place + "/scale", v)) o.SetLocalScale(v);
        }

        if (auto it = spec.find("components"); it != spec.end()) {
            if (!it->is_array()) {
                Error(place + "/components", "expected an array, got " + JsonTypeName(*it));
            } else {
                // Taken before the loop because BuildComponent adds to the object. Matching
                // against this snapshot means that an entry can override what the template made
                // but not a component that an earlier entry of this list has just added.
                std::vector<Component*> fromTemplate;
                if (overriding)
                    for (const auto& c : o.Components()) fromTemplate.push_back(c.get());
                // Template components already changed by this list. If the template has one
                // component of a type, a first entry of that type changes it and a second is an
                // error rather than a new component.
                std::vector<Component*> overridden;
                for (std::size_t i = 0; i < it->size(); ++i)
                    BuildComponent(o, (*it)[i], place + "/components/" + std::to_string(i), fromTemplate, overridden);
            }
        }
        if (auto it = spec.find("children"); it != spec.end()) {
            if (!it->is_array()) {
                Error(place + "/children", "expected an array, got " + JsonTypeName(*it));
            } else if (depth_ >= kMaxDepth) {
                // Building is recursive; a bound keeps a runaway file from exhausting the stack.
                Error(place + "/children", "objects nested deeper than " + std::to_string(kMaxDepth) + " levels");
            } else {
                // Counts the child lists being built. The outermost object works at depth 0, its
                // children at 1, and the list that would open a 201st level is refused. The
                // `continue` statements below stay inside the loop, so the decrement after it is
                // reached.
                ++depth_;
                // As with the components, a snapshot: a child built by an earlier entry of this
                // list is no candidate for an override, so two new children may share a name.
                std::vector<SceneObject*> fromTemplate;
                if (overriding) fromTemplate = o.Children();
                std::vector<SceneObject*> overridden;
                for (std::size_t i = 0; i < it->size(); ++i) {
                    const json& child = (*it)[i];
                    const std::string childPlace = place + "/children/" + std::to_string(i);
                    SceneObject* existing = nullptr;
                    // An entry that names its own "template" makes a new child even if the
                    // template has one of that name, since a copy cannot be merged into an
                    // existing object. So does an entry without a name, which gives nothing to
                    // match.
                    if (overriding && child.is_object() && !child.contains("template") && child.contains("name") &&
                        child["name"].is_string()) {
                        // A child named like one the template has overrides it.
                        const std::string name = child["name"].get<std::string>();
                        int sameName = 0;
                        for (SceneObject* c : fromTemplate)
                            if (c->name == name) {
                                existing = c;
                                ++sameName;
                            }
                        // With two children called "wheel" in the template, an entry named "wheel"
                        // stops here. The entry is skipped and the other children are still built.
                        if (sameName > 1) {
                            Error(childPlace + "/name", "the template has " + std::to_string(sameName) +
                                                            " children named " + Quoted(name) +
                                                            "; an override cannot tell which it changes");
                            continue;
                        }
                        if (existing && std::find(overridden.begin(), overridden.end(), existing) != overridden.end()) {
                            Error(childPlace + "/name", "the template's child " + Quoted(name) +
                                                            " is overridden a second time");
                            continue;
                        }
                    }
                    if (existing) {
                        overridden.push_back(existing);
                        // Overriding stays on for the grandchildren: {"name": "arm", "children":
                        // [{"name": "hand"}]} reaches the template's own "hand" under "arm".
                        ApplyObject(*existing, child, childPlace, true);
                    } else {
                        BuildObject(child, childPlace, &o);
                    }
                }
                --depth_;
            }
        }
    }

    // Finds or creates the component an entry describes, then sets its fields key by key.
    // `fromTemplate` is empty unless the object is a template copy or a child of one, and then
    // each entry creates a component. `overridden` is shared by the entries of one list and grows
    // here.
    void BuildComponent(SceneObject& o, const json& spec, const std::string& place,
                        const std::vector<Component*>& fromTemplate, std::vector<Component*>& overridden) {
        if (!spec.is_object()) {
            Error(place, "expected an object, got " + JsonTypeName(spec));
            return;
        }
        auto typeIt = spec.find("type");
        if (typeIt == spec.end() || !typeIt->is_string()) {
            Error(place + "/type", "a component needs its \"type\" name");
            return;
        }
        const std::string typeName = typeIt->get<std::string>();
        const ComponentType* type = TypeRegistry::Instance().FindComponent(typeName);
        if (!type) {
            Error(place + "/type", "unknown component type \"" + typeName + "\"");
            return;
        }
        // On a template copy, a component of a type the template gave the object is overridden.
        Component* c = nullptr;
        // Types are compared by identity, so a component of a derived type in the template does
        // not count as one of its base type.
        int sameType = 0;
        for (Component* existing : fromTemplate)
            if (&existing->Type() == type) {
                c = existing;
                ++sameType;
            }
        if (sameType > 1) {
            Error(place + "/type", "the template has " + std::to_string(sameType) + " " + typeName +
                                       " components; an override cannot tell which it changes");
            return;
        }
        if (c) {
            if (std::find(overridden.begin(), overridden.end(), c) != overridden.end()) {
                Error(place + "/type", "the template's " + typeName + " component is overridden a second time");
                return;
            }
            overridden.push_back(c);
        } else {
            // A type can be registered without a factory. It is still found by name and can be
            // overridden on a template copy, but a file cannot make a new one.
            if (!type->create) {
                Error(place + "/type", "component type \"" + typeName + "\" cannot be created");
                return;
            }
            c = &o.AddComponent(*type);
        }
        // nlohmann's default object type iterates its keys in sorted order, so fields are set
        // alphabetically and not in the order they have in the file.
        for (auto it = spec.begin(); it != spec.end(); ++it) {
            if (it.key() == "type") continue;
            const std::string fieldPlace = place + "/" + JsonPointerEscape(it.key());
            if (it.key() == "enabled") {
                if (it->is_boolean()) c->SetEnabled(it->get<bool>());
                else Error(fieldPlace, "expected a boolean, got " + JsonTypeName(*it));
                continue;
            }
            const FieldInfo* f = type->FindField(it.key());
            if (!f) {
                Error(fieldPlace, "unknown field of " + typeName);
                continue;
            }
            if (f->runtime) {
                Error(fieldPlace, "runtime state of " + typeName + ", which data files cannot set");
                continue;
            }
            // If the field "mesh" takes "Cube" or a file, "models/press.json" is read into the
            // asset field named by orAssetField. An enum then takes orAssetEnumValue and is done.
            // A string field falls through to the last line and stores the file name as its own
            // text as well.
            if (NamesFileForAssetField(*f, *it)) {
                if (const FieldInfo* target = type->FindField(f->orAssetField)) {
                    ReadField(*target, FieldAddress(*target, c), *it, fieldPlace, OwnerPath(c).Then(target));
                    if (f->kind == FieldKind::Enum) {
                        f->setEnum(FieldAddress(*f, c), f->orAssetEnumValue);
                        continue;
                    }
                }
            }
            ReadField(*f, FieldAddress(*f, c), *it, fieldPlace, OwnerPath(c).Then(f));
        }
    }

    // A value such as "models/press.json" where a field also takes a built-in name ("Cube").
    static bool NamesFileForAssetField(const FieldInfo& f, const json& v) {
        if (f.orAssetField.empty() || !v.is_string()) return false;
        const std::string s = v.get<std::string>();
        // The length test requires at least one character before the extension, so the text
        // ".json" by itself is not taken as a file name.
        return s.size() > 5 && s.compare(s.size() - 5, 5, ".json") == 0;
    }

    static FieldPath OwnerPath(Object* owner) {
        FieldPath path;
        // The void* has to be made from an Object*, because the address functions of engine types
        // cast it back to exactly that. The parameter type converts a Component* or an Asset* to
        // its Object base first.
        path.owner = static_cast<void*>(owner);
        return path;
    }

    // Reads a value into a field at `address`, which `path` leads to; handles and call lists wait
    // for ResolveAll.
    void ReadField(const FieldInfo& f, void* address, const json& v, const std::string& place, const FieldPath& path) {
        // Reports a mismatch and returns the check's result, so that a case can test and bail out
        // in one condition. The wording comes from the field's kind, as in "expected a number, got
        // a string".
        auto expect = [&](bool ok) {
            if (!ok) Error(place, std::string("expected ") + FieldKindName(f.kind) + ", got " + JsonTypeName(v));
            return ok;
        };
        switch (f.kind) {
        case FieldKind::Bool:
            if (expect(v.is_boolean())) *static_cast<bool*>(address) = v.get<bool>();
            break;
        case FieldKind::Int: {
            int out = 0;
            if (!expect(v.is_number())) break;
            // A number without a fraction is accepted even if written as a decimal: 3.0 gives 3.
            // 2.5 is refused as not an integer, and 3000000000 as out of range. On either error
            // the field keeps the value it had.
            if (!ReadInt(v, out)) {
                Error(place, v.is_number_float() && std::trunc(v.get<double>()) != v.get<double>()
                                 ? std::string("expected an integer, got a number")
                                 : std::string("integer out of range"));
                break;
            }
            *static_cast<int*>(address) = out;
            break;
        }
        case FieldKind::Float: {
            if (!expect(v.is_number())) break;
            float out = 0.0f;
            if (!JsonToFloat(v, out)) {
                Error(place, "number out of range");
                break;
            }
            *static_cast<float*>(address) = out;
            break;
        }
        case FieldKind::String:
            // Only a number or boolean that a parameter put in whole is turned into text, so 5
            // from "${price}" becomes "5". A bare 5 written in the file remains an error, as does
            // any number in a file loaded without SourcePlaces.
            if ((v.is_number() || v.is_boolean()) && places_ && places_->IsScalarParameter(place)) {
                *static_cast<std::string*>(address) = v.dump();  // a price put in whole, shown as text
                break;
            }
            if (expect(v.is_string())) *static_cast<std::string*>(address) = v.get<std::string>();
            break;
        case FieldKind::Vec2: {
            if (!expect(v.is_array() && v.size() == 2 && v[0].is_number() && v[1].is_number())) break;
            float out[2];
            if (ReadNumbers(v, place, out, 2)) *static_cast<vec2*>(address) = vec2(out[0], out[1]);
            break;
        }
        case FieldKind::Vec3: {
            vec3 out;
            if (ReadVec3(v, place, out)) *static_cast<vec3*>(address) = out;
            break;
        }
        case FieldKind::Quat: {
            vec3 out;
            // Files give rotations as three Euler angles, while the field stores a quaternion, so
            // the value is converted once here.
            if (ReadVec3(v, place, out)) *static_cast<quat*>(address) = EulerToQuat(out);
            break;
        }
        case FieldKind::Color: {
            vec4 out;
            if (ReadColor(v, place, out)) *static_cast<vec4*>(address) = out;
            break;
        }
        case FieldKind::Enum:
            // An enum is given by number or by name. With 3 names the numbers 0 to 2 are valid;
            // with no names registered any non-negative int is, as there is nothing to check it
            // against.
            if (v.is_number_integer()) {
                int value = 0;
                if (!ReadInt(v, value) || value < 0 ||
                    (!f.enumNames.empty() && value >= static_cast<int>(f.enumNames.size())))
                    Error(place, "no value " + v.dump() + " in this enumeration");
                else f.setEnum(address, value);
            } else if (v.is_string()) {
                const std::string name = v.get<std::string>();
                bool found = false;
                for (std::size_t i = 0; i < f.enumNames.size(); ++i)
                    if (f.enumNames[i] == name) {
                        f.setEnum(address, static_cast<int>(i));
                        found = true;
                    }
                if (!found) Error(place, "unknown value \"" + name + "\"");
            } else {
                expect(false);
            }
            break;
        case FieldKind::ObjectRef:
        case FieldKind::ComponentRef:
            if (v.is_null()) break;
            // Only the shape is checked now, because the target may not exist yet. A component
            // handle may be a path alone or an object that also names a component type; an object
            // handle takes a path only.
            if (expect(v.is_string() || (f.kind == FieldKind::ComponentRef && v.is_object())))
                refs_.push_back({&f, path, &v, place});
            break;
        case FieldKind::AssetRef: {
            if (v.is_null()) break;
            if (!expect(v.is_string())) break;
            const std::string file = v.get<std::string>();
            // An empty name would be looked up as the data folder itself, a fault of no file.
            if (file.empty()) {
                Error(place, "expected an asset file or null, got an empty text");
                break;
            }
            // Unlike handles, assets are loaded at once, since they are files of their own and do
            // not depend on the objects of this one. Errors inside the asset go to the same list
            // under the asset's own file, and the message below adds the place that asked for it.
            auto asset = world_.Assets().LoadAsset(file, errors);
            if (!asset) Error(place, "missing asset " + file);
            else if (!f.acceptsAsset(asset.get()))
                Error(place, file + " is not " + (f.assetType ? "a " + f.assetType->name : std::string("of this type")));
            else f.setAsset(address, asset);
            break;
        }
        case FieldKind::CallList:
            // Queued as a whole, since its entries name objects. The empty list `[]` is queued too
            // and adds no calls.
            if (expect(v.is_array())) calls_.push_back({path, &v, place});
            break;
        case FieldKind::List:
            if (!expect(v.is_array())) break;
            // The list takes the length of the JSON array. On a template copy that shortens or
            // extends what the template gave, and a record element that remains keeps the fields
            // its entry does not name.
            f.listResize(address, v.size());
            for (std::size_t i = 0; i < v.size(); ++i)
                ReadField(*f.element, f.listAt(address, i), v[i], place + "/" + std::to_string(i), path.Then(&f, i));
            break;
        case FieldKind::Record:
            if (!expect(v.is_object())) break;
            for (auto it = v.begin(); it != v.end(); ++it) {
                const FieldInfo* sub = nullptr;
                // Record fields are found by a linear search, as a plain TypeDescription is just a
                // vector. Each sub-field is read at its address inside this record, with the path
                // extended by one step.
                for (const auto& candidate : f.record->fields)
                    if (candidate.name == it.key()) sub = &candidate;
                if (!sub) Error(place + "/" + JsonPointerEscape(it.key()), "unknown field of " + f.name);
                else
                    ReadField(*sub, sub->address(address), *it, place + "/" + JsonPointerEscape(it.key()),
                              path.Then(sub));
            }
            break;
        }
    }

    // Runs once, after the last object is built, so that a handle can point at an object further
    // down in the file. The queues are not cleared, and a second run would append the calls again.
    void ResolveAll() {
        for (auto& r : refs_) ResolveRef(r);
        for (auto& c : calls_) ResolveCalls(c);
    }

    SceneObject* Root() const { return root_; }

private:
    // The place passed in belongs to the expanded document. With SourcePlaces it is turned into
    // the file's own place, and the note on the repeat's copy, if there is one, is added to the
    // message in brackets. Assets are not expanded and pass no SourcePlaces.
    void Error(const std::string& place, std::string message) {
        if (!places_) {
            errors.push_back({file_, place, std::move(message)});
            return;
        }
        std::string note;
        const std::string source = places_->Of(place, note);
        if (!note.empty()) message += " (" + note + ")";
        errors.push_back({file_, source, std::move(message)});
    }

    // An integral number within int's range; anything else would convert with a silent change.
    static bool ReadInt(const json& v, int& out) {
        // nlohmann stores non-negative integers as unsigned and negative ones as signed, and each
        // is compared in its own 64-bit type. 2147483647 passes and 2147483648 does not;
        // converting first would have hidden the difference.
        if (v.is_number_unsigned()) {
            if (v.get<std::uint64_t>() > static_cast<std::uint64_t>(std::numeric_limits<int>::max())) return false;
        } else if (v.is_number_integer()) {
            const auto i = v.get<std::int64_t>();
            if (i < std::numeric_limits<int>::min() || i > std::numeric_limits<int>::max()) return false;
        } else {
            const double d = v.get<double>();
            // Each test comes before the cast, because converting a double outside int's range is
            // undefined. Both int limits are exact as doubles, so the comparison does not round.
            if (!std::isfinite(d) || std::trunc(d) != d || d < std::numeric_limits<int>::min() ||
                d > std::numeric_limits<int>::max())
                return false;
            out = static_cast<int>(d);
            return true;
        }
        out = v.get<int>();
        return true;
    }

    // The numbers of an array already known to hold `count` numbers, each within float range.
    bool ReadNumbers(const json& v, const std::string& place, float* out, std::size_t count) {
        // The loop goes on after a bad number, so each one is reported at its own index. On false,
        // `out` may be partly written, and callers then leave the field alone.
        bool ok = true;
        for (std::size_t i = 0; i < count; ++i)
            if (!JsonToFloat(v[i], out[i])) {
                Error(place + "/" + std::to_string(i), "number out of range");
                ok = false;
            }
        return ok;
    }

    bool ReadVec3(const json& v, const std::string& place, vec3& out) {
        if (!v.is_array() || v.size() != 3 || !v[0].is_number() || !v[1].is_number() || !v[2].is_number()) {
            Error(place, "expected an array of 3 numbers, got " + JsonTypeName(v));
            return false;
        }
        // Read into a temporary, so `out` changes only when all three numbers are good.
        float xyz[3];
        if (!ReadNumbers(v, place, xyz, 3)) return false;
        out = vec3(xyz[0], xyz[1], xyz[2]);
        return true;
    }

    static int HexDigit(char c) {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    }

    // [r, g, b] or [r, g, b, a] with each channel from 0 to 1, or "#rrggbb" / "#rrggbbaa" in hex digits.
    bool ReadColor(const json& v, const std::string& place, vec4& out) {
        const std::string expected = std::string("expected ") + FieldKindName(FieldKind::Color);
        if (v.is_array()) {
            if (v.size() != 3 && v.size() != 4) {
                Error(place, expected + ", got an array of " + std::to_string(v.size()));
                return false;
            }
            // Alpha starts at 1, so a colour of three channels is opaque: [1, 0, 0] reads as (1,
            // 0, 0, 1).
            float c[4] = {0, 0, 0, 1};
            bool ok = true;
            for (std::size_t i = 0; i < v.size(); ++i) {
                const std::string at = place + "/" + std::to_string(i);
                if (!v[i].is_number()) {
                    Error(at, "expected a number, got " + JsonTypeName(v[i]));
                    ok = false;
                } else if (!JsonToFloat(v[i], c[i]) || !(c[i] >= 0.0f && c[i] <= 1.0f)) {
                    // The channel is tested after its conversion to float, and the message prints
                    // the value as the file has it, so 255 is reported as "got 255".
                    Error(at, "a colour channel is from 0 to 1, got " + v[i].dump());
                    ok = false;
                }
            }
            if (ok) out = vec4(c[0], c[1], c[2], c[3]);
            return ok;
        }
        if (v.is_string()) {
            const std::string s = v.get<std::string>();
            bool ok = (s.size() == 7 || s.size() == 9) && s[0] == '#';
            float c[4] = {0, 0, 0, 1};
            // Takes the digits in pairs after the "#": i = 1, 3, 5 (and 7 with alpha) fills c[0],
            // c[1], c[2] (and c[3]). "#ff8000" gives 255, 128 and 0, so about (1, 0.502, 0) with
            // alpha left at 1. A bad digit makes `ok` false, which ends the loop, and the colour
            // is not used.
            for (std::size_t i = 1; ok && i + 1 < s.size(); i += 2) {
                const int high = HexDigit(s[i]);
                const int low = HexDigit(s[i + 1]);
                ok = high >= 0 && low >= 0;
                c[i / 2] = static_cast<float>(high * 16 + low) / 255.0f;
            }
            if (!ok) {
                Error(place, expected + ", got " + Quoted(s));
                return false;
            }
            out = vec4(c[0], c[1], c[2], c[3]);
            return true;
        }
        Error(place, expected + ", got " + JsonTypeName(v));
        return false;
    }

    // Finds an object named by a path: a template file (".json"), "./..." inside the template
    // being loaded, or a path from the scene root.
    SceneObject* FindByPath(const std::string& path, const std::string& place) {
        // Tested first and in both modes, so a scene and a template may alike refer to another
        // template file. It is loaded without a TemplateUse, so its parameters keep their
        // defaults.
        if (path.size() > 5 && path.compare(path.size() - 5, 5, ".json") == 0) {
            SceneObject* t = world_.Assets().LoadTemplate(path, errors);
            if (!t) Error(place, "missing template " + path);
            return t;
        }
        if (templateMode_) {
            if (path == ".") return root_;
            // A template must not depend on the scene it is later copied into, so a path from the
            // scene root is refused here. "./arm/hand" is searched as "arm/hand" below the
            // template's own root.
            if (path.rfind("./", 0) != 0) {
                Error(place, "a template names its own objects as \"./path\", not \"" + path + "\"");
                return nullptr;
            }
            SceneObject* o = root_ ? root_->Find(path.substr(2)) : nullptr;
            if (!o) Error(place, "no object \"" + path + "\" in this template");
            return o;
        }
        SceneObject* o = world_.FindObject(path);
        if (!o) Error(place, "no object \"" + path + "\" in the scene");
        return o;
    }

    // Points one queued handle at its target. If that fails, the handle is left as it was and the
    // error makes the whole build fail.
    void ResolveRef(PendingRef& r) {
        void* address = r.path.Address();
        if (!address) return;  // the list that held it was shortened by a later entry
        auto& ref = *static_cast<RefBase*>(address);
        const json& value = *r.value;
        if (r.field->kind == FieldKind::ObjectRef) {
            // ReadField let only strings through for an object handle, so the value can be read as
            // one without another check.
            if (SceneObject* o = FindByPath(value.get<std::string>(), r.place)) ref.SetObject(o);
            return;
        }
        std::string path;
        std::string typeName;
        if (value.is_string()) {
            path = value.get<std::string>();
        } else {
            auto o = value.find("object");
            auto c = value.find("component");
            // "component" is optional: {"object": "door"} means the same as "door" and leaves the
            // choice to the handle's type. A "component" that is present but no string is an
            // error.
            if (o == value.end() || !o->is_string() || (c != value.end() && !c->is_string())) {
                Error(r.place, "expected {\"object\": path, \"component\": type}");
                return;
            }
            path = o->get<std::string>();
            if (c != value.end()) typeName = c->get<std::string>();
        }
        SceneObject* o = FindByPath(path, r.place);
        if (!o) return;
        // Null has two causes here, no type named or a type not registered, which the next test
        // separates.
        const ComponentType* wanted = typeName.empty() ? nullptr : TypeRegistry::Instance().FindComponent(typeName);
        if (!typeName.empty() && !wanted) {
            Error(r.place + "/component", "unknown component type \"" + typeName + "\"");
            return;
        }
        for (auto& c : o->Components()) {
            // A named type must match exactly, while without one the first component that suits
            // the handle is taken, which may be of a derived type. A named type must also pass
            // acceptsComponent, or the handle would hold an object of the wrong class.
            if (wanted && &c->Type() != wanted) continue;
            if (r.field->acceptsComponent(c.get())) {
                ref.SetObject(c.get());
                return;
            }
        }
        const std::string expected = r.field->componentType ? r.field->componentType->name : std::string("component");
        // If the named type exists but does not suit the handle, both are given: with "Door" named
        // for a handle to Collider, the text ends in "has no Door that is a Collider".
        Error(r.place, "object \"" + path + "\" has no " + (typeName.empty() ? expected : typeName) +
                           (typeName.empty() || typeName == expected ? "" : " that is a " + expected));
    }

    // Turns the queued JSON entries into calls and appends them in file order to those the list
    // already holds. A faulty entry is reported and left out, and the loop goes on to the next.
    void ResolveCalls(PendingCall& p) {
        auto* list = static_cast<CallList*>(p.path.Address());
        if (!list) return;
        for (std::size_t i = 0; i < p.value->size(); ++i) {
            const json& v = (*p.value)[i];
            const std::string place = p.place + "/" + std::to_string(i);
            // The const operator[] of nlohmann must not be given a key that is absent, so each
            // contains() has to come before the matching access.
            if (!v.is_object() || !v.contains("object") || !v["object"].is_string() || !v.contains("method") ||
                !v["method"].is_string()) {
                Error(place, "expected {\"object\": path, \"component\": type, \"method\": name, \"arg\": value}");
                continue;
            }
            // Must come before FindByPath, which would take any name ending in ".json" for a
            // template.
            if (NamesAssetFile(v["object"].get<std::string>())) {
                ResolveAssetCall(*list, v, place);
                continue;
            }
            SceneObject* o = FindByPath(v["object"].get<std::string>(), place + "/object");
            if (!o) continue;
            Call call;
            call.object = Ref<SceneObject>(o);
            const std::string method = v["method"].get<std::string>();
            if (v.contains("component")) {
                if (!v["component"].is_string()) {
                    Error(place + "/component", "expected a component type name");
                    continue;
                }
                const std::string typeName = v["component"].get<std::string>();
                const ComponentType* type = TypeRegistry::Instance().FindComponent(typeName);
                Component* target = nullptr;
                // The first of its type, as a component handle and GetComponent find it.
                if (type)
                    for (auto& c : o->Components())
                        if (&c->Type() == type) {
                            target = c.get();
                            break;
                        }
                // Covers both an unregistered type name and a registered type that the object does
                // not have; `type` is non-null once this is passed.
                if (!target) {
                    Error(place + "/component", "object has no component \"" + typeName + "\"");
                    continue;
                }
                call.component = Ref<Component>(target);
                // The call keeps a pointer to the registered MethodInfo rather than a copy, so the
                // type's method table must not move or go away while calls exist.
                call.method = type->FindMethod(method);
                if (!call.method) {
                    Error(place + "/method", typeName + " has no callable method \"" + method + "\"");
                    continue;
                }
            } else {
                // Without a component the call goes to the object itself, and the method comes
                // from the table shared by scene objects. Its address is kept, so here too the
                // table has to outlive the calls.
                for (auto& m : SceneObjectMethods())
                    if (m.name == method) call.method = &m;
                if (!call.method) {
                    Error(place + "/method", "objects have no callable method \"" + method + "\"");
                    continue;
                }
            }
            // Read last, because the kind of argument expected is known only from the method.
            if (!ReadArg(call, v, place)) continue;
            list->calls.push_back(std::move(call));
        }
    }

    // Whether a call's target names a data asset (a JSON file whose top level gives its "type")
    // rather than a template or a scene object.
    bool NamesAssetFile(const std::string& path) {
        if (path.size() <= 5 || path.compare(path.size() - 5, 5, ".json") != 0) return false;
        // The extension cannot tell an asset from a template, so the file is parsed to look at its
        // top level. The document serves this test only and is dropped; the asset itself is loaded
        // later through the asset cache.
        json doc;
        std::vector<LoadError> ignored;  // an unreadable file is reported where it is loaded
        if (!ReadJson(world_.Assets().FullPath(path), path, doc, ignored)) return false;
        // A top-level "type" marks an asset, since it is not a key of an object entry, while
        // "components" marks an object and rules an asset out.
        return doc.is_object() && doc.contains("type") && doc["type"].is_string() && !doc.contains("components");
    }

    // The counterpart of the object branch in ResolveCalls: the method is looked up on the asset's
    // type, and the call holds the asset in place of an object and component.
    void ResolveAssetCall(CallList& list, const json& v, const std::string& place) {
        const std::string path = v["object"].get<std::string>();
        auto asset = world_.Assets().LoadAsset(path, errors);
        if (!asset) {
            Error(place + "/object", "missing asset " + path);
            return;
        }
        if (v.contains("component")) {
            Error(place + "/component", "an asset has no components; name the method alone");
            return;
        }
        const std::string method = v["method"].get<std::string>();
        const std::string typeName = asset->assetType ? asset->assetType->name : std::string("this asset");
        Call call;
        call.method = asset->assetType ? asset->assetType->FindMethod(method) : nullptr;
        if (!call.method) {
            Error(place + "/method", typeName + " has no callable method \"" + method + "\"");
            return;
        }
        if (!ReadArg(call, v, place)) return;
        call.asset = std::move(asset);
        list.calls.push_back(std::move(call));
    }

    // Checks the entry's "arg" against the kind the method declares and stores it in the call,
    // whose method must already be set. False means that an error was reported and the call must
    // not be added.
    bool ReadArg(Call& call, const json& v, const std::string& place) {
        const auto kind = call.method->argKind;
        const bool has = v.contains("arg");
        if (kind == CallArg::Kind::None) {
            if (has) Error(place + "/arg", "method \"" + call.method->name + "\" takes no argument");
            // For a method without arguments, success means that no "arg" was given; a surplus one
            // is an error and is not ignored.
            return !has;
        }
        if (!has) {
            Error(place, "method \"" + call.method->name + "\" needs an \"arg\"");
            return false;
        }
        const json& a = v["arg"];
        call.arg.kind = kind;
        bool ok = false;
        switch (kind) {
        // The comma expression stores the value and yields true, so `ok` ends up false only if the
        // type test failed.
        case CallArg::Kind::Bool: ok = a.is_boolean() && (call.arg.b = a.get<bool>(), true); break;
        // Stricter than an Int field: 3.0 is refused here because it is stored as a float, whereas
        // a field would take it as 3.
        case CallArg::Kind::Int: ok = a.is_number_integer() && ReadInt(a, call.arg.i); break;
        case CallArg::Kind::Float: ok = JsonToFloat(a, call.arg.f); break;
        case CallArg::Kind::String: ok = a.is_string() && (call.arg.s = a.get<std::string>(), true); break;
        case CallArg::Kind::None: break;
        }
        if (!ok) Error(place + "/arg", "wrong type of argument, got " + JsonTypeName(a));
        return ok;
    }

    // Lower than the limit on JSON nesting, because each level of objects costs several nested
    // calls here and not just one level of parsing.
    static constexpr int kMaxDepth = 200;

    World& world_;
    std::string file_;
    bool templateMode_;
    const SourcePlaces* places_;
    int depth_ = 0;
    // Stays null if no object could be started, and in loaders that read an asset; FindByPath
    // allows for that.
    SceneObject* root_ = nullptr;
    std::vector<PendingRef> refs_;
    std::vector<PendingCall> calls_;
};

}  // namespace

// Adds the objects of a scene file to the world, or none of them if the file has any error.
// Nothing is created until the document has been read and expanded.
bool BuildScene(World& world, const std::string& file, std::vector<LoadError>& errors) {
    json doc;
    if (!ReadJson(world.Assets().FullPath(file), file, doc, errors)) return false;
    if (!doc.is_object() || !doc.contains("objects") || !doc["objects"].is_array()) {
        errors.push_back({file, "", "a scene file is an object with an \"objects\" array"});
        return false;
    }
    // Filled by the expansion and used by the loader through a pointer, so it has to live as long
    // as the loader, as does `doc`.
    SourcePlaces places;
    if (!ExpandDocument(doc, {}, file, places, errors)) return false;
    FileLoader loader(world, file, false, &places);
    // Remembers the top-level objects this call made, so that a failure removes those and leaves
    // the world's other objects alone.
    std::vector<SceneObject*> built;
    const json& objects = doc["objects"];
    for (std::size_t i = 0; i < objects.size(); ++i)
        if (SceneObject* o = loader.BuildObject(objects[i], "/objects/" + std::to_string(i), nullptr))
            built.push_back(o);
    loader.ResolveAll();
    if (!loader.errors.empty()) {
        // The loader's errors include those found while resolving, so the decision has to wait
        // until after ResolveAll. Until then the objects stay in the world, where FindObject looks
        // for path targets.
        for (auto* o : built) LoaderAccess::DiscardNow(world, *o);
        errors.insert(errors.end(), loader.errors.begin(), loader.errors.end());
        return false;
    }
    return true;
}

SceneBuilder JsonScene(const std::string& file) {
    // The name is captured by value because the builder is kept and run later. The file is read on
    // each run and not here, so a missing scene shows up when it is built.
    return [file](World& world, std::vector<std::string>& messages) {
        std::vector<LoadError> errors;
        const bool ok = BuildScene(world, file, errors);
        for (auto& e : errors) messages.push_back(e.ToString());
        return ok;
    };
}

// Tries a scene out by building it in full and then discarding the new roots. The count taken
// beforehand marks where they begin, which relies on new roots being appended after the existing
// ones.
bool CheckScene(World& world, const std::string& file, std::vector<LoadError>& errors) {
    const std::size_t rootsBefore = world.Roots().size();
    const std::size_t errorsBefore = errors.size();
    const bool ok = BuildScene(world, file, errors);
    // Held as a copy, so the loop does not walk a list that changes as the objects are discarded.
    const auto roots = world.Roots();
    for (std::size_t i = rootsBefore; i < roots.size(); ++i) LoaderAccess::DiscardNow(world, *roots[i]);
    return ok && errors.size() == errorsBefore;
}

bool LoadSceneList(World& world, const std::string& file, std::vector<LoadError>& errors) {
    json doc;
    if (!ReadJson(world.Assets().FullPath(file), file, doc, errors)) return false;
    if (!doc.is_object() || !doc.contains("scenes") || !doc["scenes"].is_array()) {
        errors.push_back({file, "", "a scene list is an object with a \"scenes\" array of scene files"});
        return false;
    }
    for (auto it = doc.begin(); it != doc.end(); ++it)
        if (it.key() != "scenes") errors.push_back({file, "/" + JsonPointerEscape(it.key()), "unknown key of a scene list"});
    // Collected locally and handed over only at the end, so a faulty file leaves the world's
    // current scene list in place.
    std::vector<SceneEntry> list;
    const json& scenes = doc["scenes"];
    for (std::size_t i = 0; i < scenes.size(); ++i) {
        if (!scenes[i].is_string()) {
            errors.push_back({file, "/scenes/" + std::to_string(i), "expected a scene file, got " + JsonTypeName(scenes[i])});
            continue;
        }
        const std::string scene = scenes[i].get<std::string>();
        if (scene.empty()) {
            errors.push_back({file, "/scenes/" + std::to_string(i), "expected a scene file, got an empty string"});
            continue;
        }
        // Only the name is checked here. The entry holds a builder for the scene file, which is
        // not opened yet.
        list.push_back({scene, JsonScene(scene)});
    }
    if (list.empty()) errors.push_back({file, "/scenes", "the scene list is empty"});
    if (!errors.empty()) return false;
    world.scenes.SetList(std::move(list));
    return true;
}

namespace {

// The template's declared parameters with their defaults, replaced by the values of `use`; a
// value for a parameter the template does not declare is an error of the entry that gave it.
bool TemplateParameters(json& doc, const std::string& file, const TemplateUse* use, Parameters& parameters,
                        std::vector<LoadError>& errors) {
    bool ok = true;
    // A document that is not an object passes through untouched, and BuildObject reports it later
    // with its type.
    if (doc.is_object() && doc.contains("parameters")) {
        const json& declared = doc["parameters"];
        if (!declared.is_object()) {
            errors.push_back({file, "/parameters", "expected an object of parameters with their default values, got " +
                                                       JsonTypeName(declared)});
            return false;
        }
        for (auto it = declared.begin(); it != declared.end(); ++it) {
            // The expansion uses "${i}" for the index of a copy, so a parameter of that name would
            // be ambiguous inside a repeat. The loop goes on, to report other faults as well.
            if (it.key() == "i") {
                errors.push_back({file, "/parameters/i", "\"i\" is the index of a repeat's copy; name the parameter otherwise"});
                ok = false;
            }
            parameters[it.key()] = it.value();
        }
        // Removed because BuildObject would report it as an unknown key. `declared` refers into
        // this value and must not be used after the erase.
        doc.erase("parameters");
    }
    if (!use) return ok;
    json given;
    std::string error;
    if (!ParseJson(use->with, given, error) || !given.is_object()) return false;  // written by the loader itself
    std::string names;
    // Built from the declared names only, for the message below: "it takes height, width", in the
    // map's alphabetical order, or "it takes none".
    for (const auto& [name, value] : parameters) names += (names.empty() ? "" : ", ") + name;
    for (auto it = given.begin(); it != given.end(); ++it) {
        // Reported in the file that uses the template, where the mistake has to be corrected, and
        // not in the template. The values given are checked against the declared names, so a
        // misspelt key does not silently leave a default in force.
        if (!parameters.count(it.key())) {
            errors.push_back({use->file, use->place + "/" + JsonPointerEscape(it.key()),
                              file + " has no parameter \"" + it.key() + "\" (" +
                                  (names.empty() ? std::string("it takes none") : "it takes " + names) + ")"});
            ok = false;
            continue;
        }
        // Replaces the default as a whole, with no merging: a list or an object given in "with"
        // takes the place of the declared one.
        parameters[it.key()] = it.value();
    }
    return ok;
}

}  // namespace

// Builds one template, with the parameter values of `use` or, if that is null, with the defaults
// alone. Returns null if there is any error, with the reasons added to `errors`.
SceneObject* BuildTemplate(World& world, const std::string& file, std::vector<LoadError>& errors,
                           const TemplateUse* use) {
    json doc;
    if (!ReadJson(world.Assets().FullPath(file), file, doc, errors)) return nullptr;
    Parameters parameters;
    SourcePlaces places;
    // Has to come before the expansion, which needs the final values, and before building, as it
    // takes "parameters" out of the document.
    if (!TemplateParameters(doc, file, use, parameters, errors)) return nullptr;
    if (!ExpandDocument(doc, parameters, file, places, errors)) return nullptr;
    FileLoader loader(world, file, true, &places);
    // The template file is itself one object entry, so it is built at the empty place, and its
    // keys are reported as "/name" or "/children/0".
    SceneObject* root = loader.BuildObject(doc, "", nullptr);
    loader.ResolveAll();
    if (!loader.errors.empty()) {
        if (root) LoaderAccess::DiscardNow(world, *root);
        // A value given by the entry may be what is wrong: say where it came from.
        for (auto& e : loader.errors)
            if (use && e.file == file) e.message += " (built with the parameters at " + use->file + ": " + use->place + ")";
        // Errors from other files, such as a nested template, are in this list too but were not
        // given the remark above, as they carry a different file name.
        errors.insert(errors.end(), loader.errors.begin(), loader.errors.end());
        return nullptr;
    }

    // Reached only without errors, so a half-read template is not finished. It comes after
    // ResolveAll, when the handles already have their targets.
    if (root) world.FinishConstruction(*root);
    return root;
}

// Creates an asset of the type named in the file and fills it either through the type's own
// readJson or field by field. Returns null if this added any error; the asset is then released
// with its last shared pointer.
std::shared_ptr<Asset> BuildJsonAsset(World& world, const std::string& file, std::vector<LoadError>& errors) {
    json doc;
    if (!ReadJson(world.Assets().FullPath(file), file, doc, errors)) return nullptr;
    if (!doc.is_object() || !doc.contains("type") || !doc["type"].is_string()) {
        errors.push_back({file, "/type", "an asset file names its \"type\""});
        return nullptr;
    }
    const std::string typeName = doc["type"].get<std::string>();
    const AssetType* type = TypeRegistry::Instance().FindAsset(typeName);
    if (!type || !type->create) {
        errors.push_back({file, "/type", "unknown asset type \"" + typeName + "\""});
        return nullptr;
    }
    std::shared_ptr<Asset> asset = type->create();
    asset->path = file;
    asset->assetType = type;
    // The caller's list may already hold errors from elsewhere, so success is judged by whether it
    // has grown and not by whether it is empty.
    const std::size_t errorsBefore = errors.size();
    if (type->readJson) {
        type->readJson(*asset, doc, file, errors);
        if (errors.size() != errorsBefore) return nullptr;
        // Called once the data is complete, in this branch and in the one below, and not for an
        // asset that failed to read.
        asset->OnLoaded();
        return asset;
    }
    // Template mode makes FindByPath refuse scene paths, also for handles inside lists and
    // records, which the check below does not see. Without SourcePlaces the places are reported as
    // they are.
    FileLoader loader(world, file, true);
    for (auto it = doc.begin(); it != doc.end(); ++it) {
        if (it.key() == "type") continue;
        const FieldInfo* f = type->FindField(it.key());
        if (!f) {
            errors.push_back({file, "/" + JsonPointerEscape(it.key()), "unknown field of " + typeName});
            continue;
        }
        if (f->runtime) {
            errors.push_back({file, "/" + JsonPointerEscape(it.key()),
                              "runtime state of " + typeName + ", which data files cannot set"});
            continue;
        }
        if (f->kind == FieldKind::ObjectRef || f->kind == FieldKind::ComponentRef) {
            // Assets outlive scenes: they may name templates, never scene objects.
            if (!it->is_null() && !(it->is_string() && it->get<std::string>().size() > 5 &&
                                    it->get<std::string>().rfind(".json") == it->get<std::string>().size() - 5)) {
                errors.push_back({file, "/" + JsonPointerEscape(it.key()), "an asset can name templates only"});
                continue;
            }
        }
        // Converted to the Object base first, as the field address functions expect; a void* made
        // straight from the Asset* might not be the same address.
        Object* owner = asset.get();
        loader.ReadField(*f, FieldAddress(*f, owner), *it, "/" + JsonPointerEscape(it.key()),
                         FileLoader::OwnerPath(owner).Then(f));
    }
    // Needed here as well, since an asset's handles and call lists were queued by ReadField. The
    // loader's errors are then merged before the count is compared, so that they too make the load
    // fail.
    loader.ResolveAll();
    errors.insert(errors.end(), loader.errors.begin(), loader.errors.end());
    if (errors.size() != errorsBefore) return nullptr;
    asset->OnLoaded();
    return asset;
}

}  // namespace engine
