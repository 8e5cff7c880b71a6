#pragma once

#include <atomic>

#include "framework/object/Implements.h"

// Small interfaces and classes that exercise the object model on their own.
namespace objecttest {

struct IAnimal : IUnknown {
    static constexpr GUID Iid = MakeGuid("{6B1D6E52-2B43-4C0E-9A51-0C1A8E7F0001}");
    virtual int Legs() = 0;

protected:
    ~IAnimal() = default;
};

struct IPet : IAnimal {
    static constexpr GUID Iid = MakeGuid("{6B1D6E52-2B43-4C0E-9A51-0C1A8E7F0002}");
    virtual const char* Name() = 0;

protected:
    ~IPet() = default;
};

struct IOwner : IUnknown {
    static constexpr GUID Iid = MakeGuid("{6B1D6E52-2B43-4C0E-9A51-0C1A8E7F0003}");
    virtual int Pets() = 0;

protected:
    ~IOwner() = default;
};

struct IUnused : IUnknown {
    static constexpr GUID Iid = MakeGuid("{6B1D6E52-2B43-4C0E-9A51-0C1A8E7F0004}");

protected:
    ~IUnused() = default;
};

inline std::atomic<int> destroyedObjects{0};

// Counts its destructions, so that tests see an object go exactly once.
class Dog : public quenna::Implements<IPet, IAnimal, IOwner> {
public:
    ~Dog() override { ++destroyedObjects; }
    int Legs() override { return 4; }
    const char* Name() override { return "dog"; }
    int Pets() override { return 0; }
};

// A class that adds an interface to a base class that already answers one.
class Animal : public quenna::Implements<IAnimal> {
public:
    ~Animal() override { ++destroyedObjects; }
    int Legs() override { return 2; }
};

class Keeper : public quenna::ImplementsOn<Animal, IOwner> {
public:
    int Pets() override { return 3; }
};

}  // namespace objecttest
