#include "ScriptedInput.h"

#include <algorithm>
#include <fstream>

#include <nlohmann/json.hpp>

#include "engine/core/World.h"
#include "engine/ui/UISystem.h"

bool ScriptedInput::Load(const std::string& path, std::string& error) {
    std::ifstream in(path);
    if (!in) {
        error = path + ": cannot open the input file";
        return false;
    }
    std::string text;
    int lineNo = 0;
    while (std::getline(in, text)) {
        ++lineNo;
        if (text.find_first_not_of(" \t\r") == std::string::npos) continue;
        const std::string where = path + ":" + std::to_string(lineNo) + ": ";
        nlohmann::json j;
        try {
            j = nlohmann::json::parse(text);
        } catch (const nlohmann::json::parse_error& e) {
            error = where + "not valid JSON (" + e.what() + ")";
            return false;
        }
        if (!j.is_object() || !j.contains("frame") || !j["frame"].is_number_integer() || j["frame"].get<long>() < 1) {
            error = where + "each line needs a \"frame\" number of 1 or more";
            return false;
        }
        Event e;
        e.frame = j["frame"].get<long>();
        e.line = lineNo;
        if (auto it = j.find("joystick"); it != j.end()) {
            if (!it->is_array() || it->size() != 2 || !(*it)[0].is_number() || !(*it)[1].is_number()) {
                error = where + "\"joystick\" is [horizontal, vertical]";
                return false;
            }
            e.hasJoystick = true;
            e.joystick = engine::vec2(std::clamp((*it)[0].get<float>(), -1.0f, 1.0f),
                                      std::clamp((*it)[1].get<float>(), -1.0f, 1.0f));
        }
        if (auto it = j.find("click"); it != j.end()) {
            if (!it->is_string() || it->get<std::string>().empty()) {
                error = where + "\"click\" is the object path of a button";
                return false;
            }
            e.click = it->get<std::string>();
        }
        if (!e.hasJoystick && e.click.empty()) {
            error = where + "a line needs \"joystick\" or \"click\"";
            return false;
        }
        events_.push_back(std::move(e));
    }
    std::stable_sort(events_.begin(), events_.end(), [](const Event& a, const Event& b) { return a.frame < b.frame; });
    return true;
}

void ScriptedInput::Apply(engine::World& world) {
    const long frame = static_cast<long>(world.time.frameCount) + 1;
    while (next_ < events_.size() && events_[next_].frame <= frame) {
        const Event& e = events_[next_++];
        if (e.hasJoystick) world.input.joystick = e.joystick;
        if (!e.click.empty()) {
            engine::SceneObject* target = world.FindObject(e.click);
            if (!target || !world.UI().ClickButton(*target))
                messages.push_back("frame " + std::to_string(frame) + ": no active, interactable button at \"" +
                                   e.click + "\"");
        }
    }
}
