// What molvanectl needs of the controller the window runs on: the page services, the worker's jobs
// and what the keyboard reported. The composition root provides it, so the command line never
// depends on how the controller is put together.
#pragma once

#include "device/DeviceCatalogue.h"
#include "device/KeyboardLayoutView.h"
#include "jobs/JobCodes.h"
#include "jobs/JobWorker.h"
#include "platform/ServiceOutcome.h"

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class KeyAssignmentService;
class LightingService;
class MacroEditor;
class ProfileService;
class SoftwarePlayback;

class ICtlController {
public:
    virtual ~ICtlController() = default;

    virtual ProfileService& Profiles() = 0;
    virtual KeyAssignmentService& Keys() = 0;
    virtual MacroEditor& Macros() = 0;
    virtual LightingService& Lighting() = 0;
    // Points the lighting page at the current profile and connection mode and reloads it.
    virtual void LoadLightingPage() = 0;

    virtual const DeviceCatalogue& Catalogue() const = 0;
    virtual const std::vector<LayoutKey>& LayoutKeys() const = 0;
    // True while an interface of a catalogue mode of `deviceType` is connected.
    virtual bool KeyboardConnected(int deviceType) const = 0;
    virtual ConnectionModeCode ConnectionMode() = 0;
    virtual std::optional<int> FirmwareVersion() const = 0;
    // Assignments the last key upload found no free keyboard slot for.
    virtual int KeysNotFitted() const = 0;
    // Why the profile database cannot be used or what its last failed statement said; empty when fine.
    virtual std::string DatabaseProblem() const = 0;
    // Settings, database file and keyboard back to their first state.
    virtual ServiceOutcome FullReset() = 0;

    // Starts the worker and queues the first scan.
    virtual void Start() = 0;
    virtual void Stop() = 0;
    virtual bool WaitUntilIdle(std::chrono::milliseconds timeout) = 0;
    // Queues `code` and waits until the worker has nothing left to do. False on time-out.
    virtual bool RunJobAndWait(int code, std::chrono::milliseconds timeout) = 0;
    // How job `code` ended since it was last forgotten; nothing while it has not ended.
    virtual std::optional<JobOutcome> JobResult(int code) const = 0;
    virtual void ForgetJobResult(int code) = 0;
    virtual bool DeviceJobsAllowed() = 0;

    // The software player the key filter arms; null before the player goes away.
    virtual void SetPlayback(SoftwarePlayback* playback) = 0;
    virtual void ArmSoftwarePlayback() = 0;
    // The profile the focused program calls for (0: none); the filter switches to it at once.
    virtual void FollowFocusProfile(int profileId) = 0;
    // What pressed "type a text" keys type with (null: nothing).
    virtual void SetTextTyper(std::function<void(const std::string&)> type) = 0;
};

// Opens the database, catalogue and layout, with the emulated keyboard plugged in `simulate` when
// given; null with `error` set when any of it fails.
using CtlControllerOpener = std::function<std::unique_ptr<ICtlController>(
    std::optional<ConnectionModeCode> simulate, std::string& error)>;
