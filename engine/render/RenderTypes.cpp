/*
 * Enters the drawing components and assets, along with the audio source and listener, in the
 * shared type registry under the names given as strings.
 */
#include "engine/audio/AudioSource.h"
#include "engine/core/ComponentType.h"
#include "engine/data/EngineTypes.h"
#include "engine/render/AudioListener.h"
#include "engine/render/Camera.h"
#include "engine/render/CameraBrain.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Model.h"
#include "engine/render/Outline.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/SkinnedMesh.h"
#include "engine/render/SwayChain.h"
#include "engine/render/UIParticleRenderer.h"
#include "engine/render/VirtualCamera.h"

namespace engine {

void RegisterRenderTypes() {
    auto& r = TypeRegistry::Instance();
    r.RegisterAsset<Material>("Material");
    // Model brings its own reader: ReadModel is set on the entry that RegisterAsset returns, since
    // a model's mesh has to be built from its parts at load. Material's entry stays as
    // RegisterAsset makes it.
    r.RegisterAsset<Model>("Model").readJson = &ReadModel;
    r.Register<MeshRenderer>("MeshRenderer");
    r.Register<SkinnedMesh>("SkinnedMesh");
    r.Register<LineRenderer>("LineRenderer");
    r.Register<ParticleSystem>("ParticleSystem");
    r.Register<UIParticleRenderer>("UIParticleRenderer");
    r.Register<Outline>("Outline");
    r.Register<SwayChain>("SwayChain");
    r.Register<Camera>("Camera");
    r.Register<AudioListener>("AudioListener");
    r.Register<AudioSource>("AudioSource");
    r.Register<VirtualCamera>("VirtualCamera");
    r.Register<CameraBrain>("CameraBrain");
}

} // namespace engine
