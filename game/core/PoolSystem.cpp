#include "game/core/PoolSystem.h"

#include "engine/core/World.h"

using engine::Ref;
using engine::SceneObject;

void PoolSystem::Pool::Describe(engine::Fields<Pool>& f) {
    f.Field("tag", &Pool::tag);
    f.Field("prefab", &Pool::prefab);
    f.Field("size", &Pool::size);
}

void PoolSystem::Describe(engine::Fields<PoolSystem>& f) {
    f.Field("pools", &PoolSystem::pools);
}

void PoolSystem::OnCreate() {
    if (!instance) instance = this;
    poolDictionary.clear();
    _prefabs.clear();
    for (const Pool& pool : pools) {
        if (poolDictionary.count(pool.tag)) {
            // Tags must be unique; the first pool of a tag is the one that serves it.
            GetWorld().log.Warning("Pool with tag " + pool.tag + " is listed twice");
            continue;
        }
        std::queue<Ref<SceneObject>> objectPool;
        if (const SceneObject* prefab = pool.prefab.Get())
            for (int i = 0; i < pool.size; ++i) objectPool.push(Ref<SceneObject>(MakeCopy(*prefab)));
        poolDictionary.emplace(pool.tag, std::move(objectPool));
        _prefabs.emplace(pool.tag, pool.prefab);
    }
}

void PoolSystem::OnDestroy() {
    if (instance.Get() == this) instance.Reset();
}

SceneObject* PoolSystem::MakeCopy(const SceneObject& prefab) {
    SceneObject& copy = GetWorld().Instantiate(prefab, &Owner());
    copy.SetActive(false);
    return &copy;
}

SceneObject* PoolSystem::SpawnFromPool(const std::string& tag, SceneObject* parent) {
    auto it = poolDictionary.find(tag);
    if (it == poolDictionary.end()) {
        GetWorld().log.Info("Pool with tag " + tag + " does not exist");
        return nullptr;
    }
    auto& objectPool = it->second;
    SceneObject* objectToSpawn = nullptr;
    while (!objectPool.empty() && !objectToSpawn) {
        SceneObject* front = objectPool.front().Get();
        objectPool.pop();
        // Destroyed by someone else, or still in use: either way no longer the pool's to give.
        if (front && !front->ActiveInHierarchy()) objectToSpawn = front;
    }
    if (!objectToSpawn) {
        // Every caller expects an object: rather than answer nothing, make one more like the others.
        const SceneObject* prefab = _prefabs[tag].Get();
        if (!prefab) return nullptr;
        objectToSpawn = MakeCopy(*prefab);
    }
    objectToSpawn->SetParent(parent, true);
    objectToSpawn->SetActive(true);
    objectPool.push(Ref<SceneObject>(objectToSpawn));
    return objectToSpawn;
}
