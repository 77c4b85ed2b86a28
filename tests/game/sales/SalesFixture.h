/*
 * Builds a small sales hall in code and gives the sales tests their helpers. The constructor sets
 * up the floor, hub, customer template, desk and parking places, and the tests add cars through
 * Car and let the desk or the cars create customers. Listeners on the event channels count into
 * the shared map raised, so a test can ask how often something happened. Waiting is done by
 * running frames, either a fixed number or through RunUntil, and the resulting customers are
 * looked up afresh in the world with Customers.
 */
#pragma once

#include "engine/anim/Animator.h"
#include "engine/nav/NavAgent.h"
#include "engine/nav/NavFloor.h"
#include "engine/physics/Collider.h"
#include "engine/render/MeshRenderer.h"
#include "game/assembly/CarBoughtController.h"
#include "game/assembly/CarController.h"
#include "game/assembly/CarGoParking.h"
#include "game/assembly/CarParkingPlaceController.h"
#include "game/core/Callback.h"
#include "game/core/VoidEvent.h"
#include "game/economy/MoneyManager.h"
#include "game/economy/MoneyMovement.h"
#include "game/player/RotateAround.h"
#include "game/sales/CashDeskController.h"
#include "game/sales/CustomerController.h"
#include "tests/game/production/ProductionFixture.h"

#include <map>
#include <string>

namespace sales_test {

using namespace production_test;
using VoidEvent = EventScripts::GameAssets::GameEvents::VoidEvent;

// A hall with a walkable floor, the hub with its exit, the cash desk with its queue spots and
// money pile, and a row of parking places; cars and customers are made from templates as the
// shipped ones are.
class SalesTest : public ProductionTest {
protected:
    SalesTest() {
        world.log.enabled = false;
        Money(0);
        SceneObject& floor = world.CreateObject("Floor");
        auto& nav = floor.AddComponent<engine::NavFloor>();
        nav.size = engine::vec2(60.0f, 60.0f);
        // The same 0.3 as the radius of the customer and car agents that walk on this floor.
        nav.agentRadius = 0.3f;
        hub = &Hub();
        SceneObject& exit = world.CreateObject("Exit");
        exit.SetPosition(vec3(-20.0f, 0.0f, 20.0f));
        hub->exit = &exit;
        hub->carBoughtEvent = Channel("carBought");
        // Has to come before MakeDesk, which puts this pointer into the desk's customerPrefs.
        customerTemplate = &CustomerTemplate();
        MakeDesk(4);
        MakeParking(3);
    }

    UISecondManager* hub = nullptr;
    CashDeskController* desk = nullptr;
    MoneyManager* pile = nullptr;
    CarParkingPlaceController* parking = nullptr;
    SceneObject* customerTemplate = nullptr;
    // How often each channel was raised, by its name. Reading a name that never came up adds it
    // with 0, so tests can compare with 0 directly.
    std::map<std::string, int> raised;

    std::shared_ptr<VoidEvent> Channel(const std::string& name) {
        auto e = std::make_shared<VoidEvent>();
        // The listener is identified by the map and the hash of the name, which keeps the channels
        // apart. The name is captured by value because the reference passed in may be gone when
        // the event is raised.
        e->AddListener(Callback<>(&raised, std::hash<std::string>{}(name), [this, name] { ++raised[name]; }));
        return e;
    }

    SceneObject& CustomerTemplate() {
        SceneObject& c = world.CreateTemplate("Customer");
        c.tag = TagManager::CUSTOMER_TAG;
        auto& record = c.AddComponent<CustomerController>();
        auto& agent = c.AddComponent<engine::NavAgent>();
        agent.speed = 3.0f;
        agent.acceleration = 20.0f;
        agent.radius = 0.3f;
        auto& body = c.AddComponent<engine::CapsuleCollider>();
        // Half the height of 1.8, so the capsule stands on the object's origin and not around it.
        body.center = vec3(0.0f, 0.9f, 0.0f);
        body.radius = 0.3f;
        body.height = 1.8f;
        SceneObject& model = world.CreateObject("Model", &c);
        // The animator sits on a child, and the state names that StateOf returns, such as
        // "Waiting", come from this graph.
        model.AddComponent<engine::Animator>().controller = Graph("anim/customer.json");
        record.testUI = &world.CreateObject("TestBadge", &c);
        return c;
    }

    // The desk at the origin: a trigger the player stands in, `spots` queue spots 1 m apart
    // towards +z starting 2 m in front, the creation point beside the first spot, the money pile.
    void MakeDesk(int spots) {
        SceneObject& o = world.CreateObject("Desk");
        Zone(o);
        auto& d = o.AddComponent<CashDeskController>();
        for (int i = 0; i < spots; ++i) {
            SceneObject& spot = world.CreateObject("Spot" + std::to_string(i));
            // Spot i lies at z = 3 + i, so four spots are at 3, 4, 5 and 6. The order in
            // customerOrder is the order of the queue: the first customer is sent to index 0.
            spot.SetPosition(vec3(0.0f, 0.0f, 3.0f + static_cast<float>(i)));
            d.customerOrder.emplace_back(&spot);
        }
        SceneObject& origin = world.CreateObject("CustomerOrigin");
        // Customers appear 1 m from the first spot and about 3.2 m from the fourth, roughly a
        // second's walk at speed 3, which keeps the time limits in the tests short.
        origin.SetPosition(vec3(1.0f, 0.0f, 3.0f));
        d.customerCreateTransform = &origin;
        d.customerPrefs.emplace_back(customerTemplate);
        SceneObject& testPlace = world.CreateObject("TestPlaceEntrance");
        testPlace.SetPosition(vec3(10.0f, 0.0f, 3.0f));
        d.carTestPlace = &testPlace;
        d.cashDeskEvent = Channel("cashDesk");
        d.testCustomerCreated = Channel("testCustomerCreated");

        SceneObject& pileObject = world.CreateObject("Pile", &o);
        // Relative to the desk, which stands at the origin, so this is the world position as well.
        pileObject.SetLocalPosition(vec3(-3.0f, 0.0f, 0.0f));
        auto& p = pileObject.AddComponent<MoneyManager>();
        p.spawnPosition = &world.CreateObject("Drop", &pileObject);
        p.stackData = Spacing(0.4f, 0.1f, 0.3f);
        SceneObject& bill = world.CreateTemplate("Bill");
        bill.AddComponent<MoneyMovement>();
        world.CreateObject("Look", &bill);
        p.moneyPrefab = &bill;
        desk = &d;
        pile = &p;
    }

    // Parking places along -x at z = 12, 4 m apart.
    void MakeParking(int places) {
        SceneObject& o = world.CreateObject("Parking");
        auto& c = o.AddComponent<CarParkingPlaceController>();
        for (int i = 0; i < places; ++i) {
            SceneObject& spot = world.CreateObject("ParkingSpot" + std::to_string(i));
            spot.SetPosition(vec3(-4.0f * static_cast<float>(i), 0.0f, 12.0f));
            // The place starts free, and its number equals its index, so a car's carID can be used
            // to look up its entry. Places 0, 1 and 2 lie at x = 0, -4 and -8.
            c.carParkingPlaces.push_back({Ref<SceneObject>(&spot), true, i});
        }
        parking = &c;
    }

    // A car on its paint place at `at` (painted when `ready`): its agent off, its wheels still, its
    // buy trigger and entry point behind it.
    CarGoParking& Car(const vec3& at, CarType type = CarType::car1, bool ready = true, const std::string& name = "Car") {
        SceneObject& car = world.CreateObject(name);
        car.SetPosition(at);
        auto& agent = car.AddComponent<engine::NavAgent>();
        agent.speed = 6.0f;
        agent.acceleration = 30.0f;
        agent.radius = 0.3f;
        // The car stays where it was put until its own logic sets off; that an agent is enabled is
        // then a sign of driving.
        agent.SetEnabled(false);
        auto& build = car.AddComponent<CarController>();
        for (int i = 0; i < 2; ++i) {
            SceneObject& wheel = world.CreateObject("Wheel" + std::to_string(i), &car);
            // Off at first, so that a test can see the wheels being switched on and off by the
            // car.
            wheel.AddComponent<RotateAround>().SetEnabled(false);
            build.tireObjects.emplace_back(&wheel);
        }
        SceneObject& trigger = world.CreateObject("BuyTrigger", &car);
        trigger.SetLocalPosition(vec3(0.0f, 0.0f, -1.5f));
        // Overrides the size Zone gave it with a small box behind the car, around the point where
        // the buyer gets in.
        Zone(trigger).size = vec3(1.2f, 2.0f, 1.2f);
        auto& bought = trigger.AddComponent<CarBoughtController>();
        SceneObject& enter = world.CreateObject("Enter", &car);
        enter.SetLocalPosition(vec3(0.0f, 0.0f, -1.5f));
        bought.carEnterPos = &enter;
        auto& parkingLogic = car.AddComponent<CarGoParking>();
        parkingLogic.carType = type;
        // Set after the component is added but before the next frame, in which a ready car looks
        // for a place. With false the car stays where it is.
        parkingLogic.isCarReady = ready;
        return parkingLogic;
    }

    // Finds customers among the root objects whether or not the desk still lists them, and also
    // after their tag has changed, since having the component is enough. The pointers are plain
    // ones and must not be used once a customer has been destroyed.
    std::vector<CustomerController*> Customers() {
        std::vector<CustomerController*> out;
        for (SceneObject* root : world.Roots())
            if (root->CompareTag(TagManager::CUSTOMER_TAG) || root->GetComponent<CustomerController>())
                if (auto* c = root->GetComponent<CustomerController>()) out.push_back(c);
        return out;
    }

    static std::string StateOf(const CustomerController& c) {
        const engine::Animator* a = c.Anim();
        // The fallback text makes a comparison fail with a readable message where a null animator
        // would crash the test.
        return a ? a->CurrentStateName() : "(no animator)";
    }

    // Runs frames until `done` holds or `seconds` pass; answers whether it held.
    template <class F>
    bool RunUntil(F done, float seconds) {
        // The condition is tested before each frame and once more after the last, so one that
        // already holds costs no frame. A limit of 4 s allows 240 frames.
        for (int i = 0; i < static_cast<int>(seconds * 60.0f); ++i) {
            if (done()) return true;
            Frames(1);
        }
        return done();
    }
};

} // namespace sales_test
