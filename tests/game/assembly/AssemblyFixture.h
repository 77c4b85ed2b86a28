/*
 * Builds a small assembly line in code, so that tests can choose the piece counts and timings
 * instead of taking them from the shipped data. The test class's constructor sets up the hub, its
 * event channels and the pool; a test then calls the rail builder, which makes a car template and
 * wires it to six places, the paint machine, the spray and the chain. Objects under construction
 * get their references first and are finished last. The remaining helpers make parts and a player
 * to carry them, or read back cars, places, score and count text. The world owns what is built,
 * and the structs only point into it.
 */
#pragma once

#include "engine/physics/MovingBody.h"
#include "engine/render/Material.h"
#include "engine/render/SwayChain.h"
#include "engine/tween/TweenManager.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "game/assembly/CarController.h"
#include "game/assembly/CarGoParking.h"
#include "game/assembly/CarPaintController.h"
#include "game/assembly/CarRailController.h"
#include "game/assembly/RailController.h"
#include "game/core/Callback.h"
#include "game/core/PoolSystem.h"
#include "game/core/VoidEvent.h"
#include "game/player/RotateAround.h"
#include "tests/game/production/ProductionFixture.h"

#include <map>
#include <string>
#include <vector>

namespace assembly_test {

using namespace production_test;
using VoidEvent = EventScripts::GameAssets::GameEvents::VoidEvent;

// How many times each of the hub's channels was raised.
struct Raised {
    // A channel gets its entry at its first raise. Reading an absent name with the index operator
    // gives 0, so a test can compare counts without looking for the key first.
    std::map<std::string, int> n;
};

// A car model as the shipped templates build one, with piece counts of the test's choosing.
struct Model {
    // The defaults are small and quick so that a full build takes few frames. A test changes just
    // the fields it cares about.
    int engine = 3;
    int bodywork = 4;
    int glass = 2;
    int tires = 4;
    float progressionTime = 0.2f;
    float progressionTimeForBodyWokr = 0.1f;
};

// A rail of six places along +x, 3 m apart, with its paint machine, spray and sway chain.
struct Rail {
    // Plain pointers into the world, valid only as long as the objects they point to. The car here
    // is the template the rail copies from, so look for built cars with Cars() instead.
    RailController* rail = nullptr;
    engine::Animator* paintMachine = nullptr;
    engine::SkinnedMesh* paintMesh = nullptr;
    engine::ParticleSystem* spray = nullptr;
    engine::SwayChain* chain = nullptr;
    SceneObject* car = nullptr; // the template
};

class AssemblyTest : public ProductionTest {
protected:
    // The materials and the counters below are member initialisers, so they exist before this body
    // runs, and MakeHub can register listeners that count into them.
    AssemblyTest() {
        world.log.enabled = false;
        Money(0);
        MakeHub();
        MakePool();
    }

    UISecondManager* hub = nullptr;
    SceneObject* panel = nullptr;
    Raised raised;
    std::shared_ptr<engine::Material> red = Paint("red", engine::Color(1, 0, 0, 1));
    std::shared_ptr<engine::Material> green = Paint("green", engine::Color(0, 1, 0, 1));
    std::shared_ptr<engine::Material> blue = Paint("blue", engine::Color(0, 0, 1, 1));

    // The name is only a label at the call; the material does not store it. Each call returns a
    // new material, so two colours can be told apart by pointer as well as by value.
    static std::shared_ptr<engine::Material> Paint(const std::string& name, const engine::Color& c) {
        auto m = std::make_shared<engine::Material>();
        (void)name;
        m->color = c;
        return m;
    }

    std::shared_ptr<VoidEvent> Channel(const std::string& name) {
        auto e = std::make_shared<VoidEvent>();
        // All channels share one target, the counter struct, so the key is derived from the
        // channel's name to keep their listeners distinct. The lambda holds the fixture by pointer
        // and must not be called after the test is gone.
        e->AddListener(
            Callback<>(&raised, std::hash<std::string>{}(name), [this, name] { ++raised.n[name]; }));
        return e;
    }

    // Everything the hub refers to is made and assigned before FinishConstruction, so whatever
    // that call sets going finds the hub complete. New references belong above that call.
    void MakeHub() {
        SceneObject& o = world.NewObjectUnderConstruction("Hub", nullptr);
        auto& h = o.AddComponent<UISecondManager>();
        h.boxParent = &world.NewObjectUnderConstruction("Boxes", &o);
        SceneObject& ui = world.NewObjectUnderConstruction("UI", &o);
        ui.AddComponent<engine::Canvas>();
        h.moneyCreationField = &world.NewObjectUnderConstruction("MoneyField", &ui);
        SceneObject& reach = world.NewObjectUnderConstruction("MoneyReach", &ui);
        reach.SetLocalPosition(vec3(0.0f, 300.0f, 0.0f));
        h.moneyReachingPoint = &reach;
        panel = &world.NewObjectUnderConstruction("PaintOptions", &ui);
        // The buttons become children 0, 1 and 2 of the panel, in the order of the three paint
        // colours.
        for (int i = 0; i < 3; ++i) {
            SceneObject& b = world.NewObjectUnderConstruction("Color" + std::to_string(i), panel);
            b.AddComponent<engine::Image>();
            b.AddComponent<engine::Button>();
        }
        // The panel starts hidden, so a test that finds it active knows that something under test
        // has shown it.
        panel->SetActive(false);
        h.paintOptionsUI = panel;
        SceneObject& piece = world.CreateTemplate("EnginePiece");
        piece.AddComponent<engine::MeshRenderer>();
        h.engineSinglePref = &piece;
        h.railEngine = Channel("railEngine");
        h.railMetal = Channel("railMetal");
        h.railGlass = Channel("railGlass");
        h.railTyre = Channel("railTyre");
        h.railPaint = Channel("railPaint");
        h.justPutOneMaterial = Channel("justPutOneMaterial");
        world.FinishConstruction(o);
        hub = &h;
    }

    // The label template is made first because the pool entry refers to it. As with the hub, the
    // pool list is filled before the object is finished.
    void MakePool() {
        SceneObject& label = world.CreateTemplate("MoneyText");
        label.AddComponent<engine::RectTransform>();
        label.AddComponent<engine::Text>().color = engine::Color(1, 1, 0.2f, 1);
        SceneObject& o = world.NewObjectUnderConstruction("Pools", nullptr);
        o.AddComponent<PoolSystem>().pools = {{"moneyText", Ref<SceneObject>(&label), 4}};
        world.FinishConstruction(o);
    }

    // A piece of the car: an object under `parent` with a mesh renderer, hidden (renderer off)
    // until placed when `hidden`.
    SceneObject& Piece(SceneObject& parent, const std::string& name, const vec3& at, bool hidden) {
        SceneObject& p = world.CreateObject(name, &parent);
        p.SetLocalPosition(at);
        auto& r = p.AddComponent<engine::MeshRenderer>();
        // Each piece gets a material of its own, so a change to one piece's colour does not show
        // on the others.
        r.materials = {std::make_shared<engine::Material>()};
        // Hiding switches off the renderer and leaves the object active. Checks for a placed piece
        // should therefore look at the renderer, not at the active flag.
        r.SetEnabled(!hidden);
        return p;
    }

    // Builds the same shape the data tests demand of the shipped templates. The name parameter
    // keeps the templates of several rails apart.
    SceneObject& CarTemplate(const Model& model, const std::string& name = "Car") {
        SceneObject& car = world.CreateTemplate(name);
        car.AddComponent<engine::MovingBody>();
        auto& box = car.AddComponent<engine::BoxCollider>();
        box.isTrigger = true;
        box.size = vec3(2.0f);
        box.center = vec3(0.0f, 1.0f, 0.0f);
        box.SetEnabled(false);
        auto& build = car.AddComponent<CarController>();
        auto& mover = car.AddComponent<CarRailController>();
        auto& paint = car.AddComponent<CarPaintController>();
        car.AddComponent<CarGoParking>();
        build._maxEngineCount = model.engine;
        build.progressionTime = model.progressionTime;
        build.progressionTimeForBodyWokr = model.progressionTimeForBodyWokr;

        // Children 0 and 1 switch on at the engine place.
        world.CreateObject("Chassis", &car).SetActive(false);
        // This pair has to be created before any other child, because the two are known by index.
        // A child added above them would take over the role of one of them.
        world.CreateObject("Seats", &car).SetActive(false);
        SceneObject& bay = world.CreateObject("EngineBay", &car);
        bay.SetLocalPosition(vec3(0.0f, 0.6f, 0.8f));
        build.engineLocation = &bay;
        SceneObject& body = Piece(car, "Body", vec3(0.0f, 0.5f, 0.0f), false);
        body.AddComponent<engine::Outline>().SetEnabled(false);
        body.GetComponent<engine::MeshRenderer>()->materials = {std::make_shared<engine::Material>()};
        build._material = &body;
        for (int i = 0; i < model.bodywork; ++i) {
            // Panel and preview of the same index share a position: for i = 2 both sit at x = 0.2.
            // The panel starts hidden and the preview visible, and both lists grow together so
            // their indexes stay matched.
            build.bodyWorkObjects.emplace_back(
                &Piece(car, "Panel" + std::to_string(i), vec3(0.1f * i, 0.8f, 0.0f), true));
            build.bodyWorkObjectsTransparent.emplace_back(
                &Piece(car, "Preview" + std::to_string(i), vec3(0.1f * i, 0.8f, 0.0f), false));
        }
        for (int i = 0; i < model.glass; ++i)
            build.glassObjects.emplace_back(
                &Piece(car, "Window" + std::to_string(i), vec3(0.0f, 1.2f, 0.2f * i), true));
        for (int i = 0; i < model.tires; ++i) {
            // The index picks the corner: 0 and 1 are at x = -0.8, 2 and 3 at x = 0.8, with even
            // ones at z = 0.7 and odd ones at z = -0.7. From index 4 on, wheels repeat the corners
            // at x = 0.8, so more than four overlap.
            SceneObject& tire = Piece(car, "Wheel" + std::to_string(i),
                                      vec3(i < 2 ? -0.8f : 0.8f, 0.3f, i % 2 ? -0.7f : 0.7f), true);
            // The spinning component starts switched off, as in the shipped templates, so a test
            // can see when driving turns it on.
            tire.AddComponent<RotateAround>().SetEnabled(false);
            build.tireObjects.emplace_back(&tire);
        }
        // The text sits under a panel of its own, so it can be hidden by switching off the panel
        // while the text object itself stays active. CountShown accounts for that.
        SceneObject& countPanel = world.CreateObject("CountPanel", &car);
        SceneObject& count = world.CreateObject("Count", &countPanel);
        build.remainingText = &count.AddComponent<engine::Text>();
        SceneObject& puff = world.CreateTemplate("Puff");
        puff.AddComponent<engine::ParticleSystem>();
        build.particlePrefab = &puff;

        // The solid collider lives on a child object, so the car's root keeps a single box, its
        // trigger.
        SceneObject& sway = world.CreateObject("SwayCollider", &car);
        auto& swayBox = sway.AddComponent<engine::BoxCollider>();
        swayBox.size = vec3(1.0f);
        swayBox.SetEnabled(false);
        mover.SwayChainCollider = &swayBox;

        // Unlike the panels and windows, the roof is visible from the start.
        paint.carLastPiece = &Piece(car, "Roof", vec3(0.0f, 1.4f, 0.0f), false);
        paint._firstColor = red;
        paint._secondColor = green;
        paint._thirdColor = blue;
        paint._firstColorParticle = red;
        paint._secondColorParticle = green;
        paint._thirdColorParticle = blue;
        // One sprite for each of the three colours, in the same order as the materials.
        for (int i = 0; i < 3; ++i)
            paint.ui_Images.push_back(std::make_shared<engine::Sprite>());
        SceneObject& bubbles = world.CreateObject("Bubbles", &car);
        paint.BubbleJigglyParticleEffect = &bubbles.AddComponent<engine::ParticleSystem>();
        paint.BubbleJigglyParticleEffect->playOnAwake = false;
        for (int i = 0; i < 2; ++i)
            world.CreateObject("Bubble" + std::to_string(i), &bubbles)
                .AddComponent<engine::ParticleSystem>()
                .playOnAwake = false;
        return car;
    }

    // Makes a new car template and a rail around it. Positions of the parts are local to the rail,
    // so with the origin at x = 10 the third place stands at x = 16. Pass start as false to get a
    // rail that is complete but switched off.
    Rail MakeRail(const Model& model, const vec3& origin = vec3(0.0f), const std::string& name = "Rail",
                  bool start = true) {
        Rail r;
        r.car = &CarTemplate(model, name + "Car");
        SceneObject& o = world.NewObjectUnderConstruction(name, nullptr);
        o.SetPosition(origin);
        auto& rail = o.AddComponent<RailController>();
        rail.carObject = r.car;
        for (int i = 0; i < 6; ++i) {
            SceneObject& at = world.NewObjectUnderConstruction("Place" + std::to_string(i), &o);
            // Places stand at x = 0, 3, 6, 9, 12 and 15, the same spacing the scene test requires
            // of the shipped rail.
            at.SetLocalPosition(vec3(3.0f * static_cast<float>(i), 0.0f, 0.0f));
            rail.railPlaces.push_back({Ref<SceneObject>(&at), true});
        }
        SceneObject& machine = world.NewObjectUnderConstruction("PaintMachine", &o);
        // The machine stands at 3 * 5 = 15, the spot of the last place. Changing the spacing or
        // the number of places means moving it too.
        machine.SetLocalPosition(vec3(15.0f, 0.0f, 0.0f));
        r.paintMachine = &machine.AddComponent<engine::Animator>();
        r.paintMachine->controller = Graph("anim/press.json");
        SceneObject& skin = world.NewObjectUnderConstruction("Skin", &machine);
        r.paintMesh = &skin.AddComponent<engine::SkinnedMesh>();
        r.paintMesh->materials = {std::make_shared<engine::Material>(), std::make_shared<engine::Material>()};
        rail.paintMachine = &machine;
        SceneObject& spray = world.NewObjectUnderConstruction("Spray", &machine);
        r.spray = &spray.AddComponent<engine::ParticleSystem>();
        r.spray->playOnAwake = false;
        // The spray is held back twice: its object is inactive and it is set not to play on awake.
        // A test that sees it running knows it was started on purpose.
        spray.SetActive(false);
        rail.particles.emplace_back(r.spray);
        SceneObject& chain = world.NewObjectUnderConstruction("Chain", &o);
        r.chain = &chain.AddComponent<engine::SwayChain>();
        // This must come before FinishConstruction; switched off any later, the rail could already
        // have begun its work.
        if (!start) rail.SetEnabled(false);
        world.FinishConstruction(o);
        r.rail = &rail;
        return r;
    }

    // The cars now in the world, in creation order.
    std::vector<CarController*> Cars() {
        // Only root objects are searched, so a car placed under a parent is not listed. Templates
        // carry the same component as real cars and have to be filtered out.
        std::vector<CarController*> cars;
        for (SceneObject* root : world.Roots())
            if (auto* c = root->GetComponent<CarController>(); c && !root->IsTemplate()) cars.push_back(c);
        return cars;
    }
    CarController* OnlyCar() {
        auto cars = Cars();
        // Null stands for no car as well as for several, so a test that needs to know which should
        // count Cars() itself.
        return cars.size() == 1 ? cars[0] : nullptr;
    }

    // A snapshot of the flags that can be compared in one go: with a car on the first place only,
    // it reads false followed by five times true.
    static std::vector<bool> Empty(const RailController& rail) {
        std::vector<bool> v;
        for (const RailPlaces& p : rail.railPlaces)
            v.push_back(p.isEmpty);
        return v;
    }
    static vec3 PlaceAt(const RailController& rail, int i) {
        // The index is not checked, so i must lie between 0 and the number of places minus one.
        return rail.railPlaces[static_cast<std::size_t>(i)].carPositions->Position();
    }

    // A finished part of a car stage lying loose, ready to be carried.
    SceneObject& Part(FirstSectionItems level, const std::string& name = "Part",
                      const char* tag = TagManager::NON_CONVERTABLE) {
        SceneObject& o = world.CreateObject(name);
        o.tag = tag;
        o.AddComponent<ItemController>().f_itemLevel = level;
        return o;
    }
    // Parts put straight onto the stack, bottom first, already at rest in their slots.
    std::vector<Ref<SceneObject>> Carry(PlayerStackController& stack,
                                        const std::vector<FirstSectionItems>& levels,
                                        const std::string& prefix = "Part") {
        // Adds the parts in list order, so the first level ends up at the bottom. The flight time
        // of 0.01 is short, and the two frames afterwards give it time to finish. A rejected part
        // is reported but still listed, since a fatal assertion can't be used in a function that
        // returns a value.
        std::vector<Ref<SceneObject>> items;
        for (std::size_t i = 0; i < levels.size(); ++i) {
            SceneObject& p = Part(levels[i], prefix + std::to_string(i));
            EXPECT_TRUE(stack.AddItem(p, 0.01f));
            items.emplace_back(&p);
        }
        Frames(2);
        return items;
    }

    // The anchor is assigned before the first frame runs, and the stack limit is set after it, so
    // that nothing done in that frame can replace the limit of 14.
    PlayerStackController& ReadyPlayer() {
        PlayerStackController& stack = Player();
        SceneObject& anchor = world.CreateObject("StackPos", &stack.Owner());
        anchor.SetLocalPosition(vec3(0.0f, 1.2f, -0.8f));
        stack.stackPos = &anchor;
        Frames(1);
        stack.maxStackCount = 14;
        return stack;
    }

    int Score() { return world.Store().GetInt("Score", 0); }
    std::string CountText(const CarController& car) {
        // The marker keeps a car without a label apart from one whose label is empty.
        return car.remainingText ? car.remainingText->GetText() : "<none>";
    }
    bool CountShown(const CarController& car) {
        // Asks for the state in the hierarchy, so a label under a switched-off panel or car counts
        // as not shown.
        return car.remainingText && car.remainingText->Owner().ActiveInHierarchy();
    }
};

} // namespace assembly_test
