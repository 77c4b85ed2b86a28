#pragma once

// Registers every game component, asset and state-behaviour type under its data name.
// Idempotent; call after engine::RegisterEngineTypes() and before loading data.
void RegisterGameTypes();

// Each subsystem registers its own types.
void RegisterCoreGameTypes();
void RegisterPresentationGameTypes();
void RegisterPlayerGameTypes();
void RegisterCameraGameTypes();
void RegisterProductionGameTypes();
void RegisterWorkerGameTypes();
void RegisterAssemblyGameTypes();
void RegisterEconomyGameTypes();
void RegisterSalesGameTypes();
void RegisterExtrasGameTypes();
