// The keyboard's input nodes coming and going, from a libudev monitor on the input subsystem
// (the kernel's own uevents where no udev daemon runs).
#pragma once

#include "keys/IKeyboardNodeSource.h"
#include "keys/InputNodeFinder.h"

struct udev;
struct udev_monitor;

class UdevKeyboardNodeSource final : public IKeyboardNodeSource {
public:
    explicit UdevKeyboardNodeSource(InputNodeFinder::Ids ids);
    ~UdevKeyboardNodeSource() override;
    UdevKeyboardNodeSource(const UdevKeyboardNodeSource&) = delete;
    UdevKeyboardNodeSource& operator=(const UdevKeyboardNodeSource&) = delete;

    // False when udev is unavailable (remapping then ends with the keyboard's first removal).
    bool Start();
    int Fd() const override;
    Changes ReadChanges() override;

private:
    InputNodeFinder::Ids m_ids;
    udev* m_udev = nullptr;
    udev_monitor* m_monitor = nullptr;
};
