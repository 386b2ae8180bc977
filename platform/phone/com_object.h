#pragma once
// The counting shared by the device's component objects: one reference at creation, deleted
// at the last release.
#include <atomic>

#include "platform/phone/com.h"

template <class Interface>
class ComObject : public Interface {
public:
    ULONG AddRef() override { return ++references_; }
    ULONG Release() override {
        const ULONG left = --references_;
        if (left == 0)
            delete this;
        return left;
    }

protected:
    // QueryInterface for an object that answers IUnknown and its own interface ids.
    template <class... Ids>
    HRESULT answer_for(REFIID iid, void** object, const Ids&... ids) {
        if (!object)
            return E_POINTER;
        *object = nullptr;
        if (!(iid == IID_IUnknown) && !((iid == ids) || ...))
            return E_NOINTERFACE;
        AddRef();
        *object = static_cast<Interface*>(this);
        return S_OK;
    }

private:
    std::atomic<ULONG> references_{1};
};

// A new object of the class handed out as the interface asked for, or not at all.
template <class Object>
HRESULT hand_out(REFIID iid, void** object) {
    auto* made = new Object;
    const HRESULT result = made->QueryInterface(iid, object);
    made->Release();
    return result;
}

// The classes CoCreateInstance makes; each answers the interface asked for.
HRESULT create_contacts_application(REFIID iid, void** object);
HRESULT create_imaging_factory(REFIID iid, void** object);
