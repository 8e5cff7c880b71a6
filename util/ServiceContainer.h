#pragma once

#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <type_traits>
#include <typeindex>
#include <typeinfo>

namespace util {

// A small dependency-injection container: services are registered by
// interface type with a lifetime, a factory and a deleter, and resolved by
// interface type into a shared pointer whose deleter is the registered one.
//
// Factories run under the container's lock and receive the container, so
// that they can resolve their collaborators (the lock is recursive for
// that). The first registration of a type wins. Records are destroyed in
// reverse order of registration, so a singleton goes before the ones it was
// made from. No dependency on Qt or on the framework.
class ServiceContainer {
public:
    enum LifeTime : int32_t {
        Transient = 0,  // a new instance on every Resolve
        Singleton = 1,  // created on the first Resolve, then shared
    };

    template <class T>
    using Factory = std::function<T*(ServiceContainer&)>;
    template <class T>
    using Deleter = std::function<void(T*)>;

    ServiceContainer() = default;
    virtual ~ServiceContainer() { Clear(); }
    ServiceContainer(const ServiceContainer&) = delete;
    ServiceContainer& operator=(const ServiceContainer&) = delete;

    // Files a registration for T and returns true; false (the new factory
    // and deleter discarded) when T is registered already. A lifetime other
    // than 0 or 1 throws std::invalid_argument. An empty deleter means plain
    // delete, so it is refused for a type that cannot be deleted that way
    // (reference-counted interfaces pass a deleter that releases).
    template <class T>
    bool Register(int32_t lifeTime, Factory<T> factory, Deleter<T> deleter = {}) {
        if (static_cast<uint32_t>(lifeTime) > Singleton) {
            throw std::invalid_argument("\"lifeTime\" argument is invalid.");
        }
        if (!deleter) {
            if constexpr (std::is_destructible_v<T>) {
                deleter = [](T* instance) { delete instance; };
            } else {
                throw std::invalid_argument("\"deleter\" argument is invalid.");
            }
        }
        std::lock_guard<std::recursive_mutex> lock(mutex_);
        if (index_.count(typeid(T)) != 0) return false;
        auto record = std::make_unique<Registration<T>>(static_cast<LifeTime>(lifeTime), std::move(factory),
                                                        std::move(deleter));
        index_.emplace(typeid(T), record.get());
        registrations_.push_back(std::move(record));
        return true;
    }

    // An instance of T: the cached one of a singleton, otherwise a new one.
    // Throws std::runtime_error "Not found type." for a type never registered
    // and "The instanse creation function returned null." when the factory
    // made nothing; a factory's own exception passes through. A failed
    // Resolve leaves the container as it was: a singleton is tried again.
    template <class T>
    std::shared_ptr<T> Resolve() {
        std::lock_guard<std::recursive_mutex> lock(mutex_);
        const auto found = index_.find(typeid(T));
        if (found == index_.end()) throw std::runtime_error("Not found type.");
        auto& registration = static_cast<Registration<T>&>(*found->second);
        if (registration.lifeTime == Transient) return registration.Create(*this);
        if (!registration.instance) registration.instance = registration.Create(*this);
        return registration.instance;
    }

protected:
    // Removes every registration, the latest first; a cached singleton is
    // released with its record.
    void Clear() {
        std::lock_guard<std::recursive_mutex> lock(mutex_);
        index_.clear();
        while (!registrations_.empty()) registrations_.pop_back();
    }

private:
    struct RegistrationBase {
        virtual ~RegistrationBase() = default;
    };

    template <class T>
    struct Registration final : RegistrationBase {
        Registration(LifeTime lifeTime, Factory<T> factory, Deleter<T> deleter)
            : lifeTime(lifeTime), factory(std::move(factory)), deleter(std::move(deleter)) {}
        // The cached instance goes before the deleter and factory it needs.
        ~Registration() override { instance.reset(); }

        std::shared_ptr<T> Create(ServiceContainer& container) const {
            T* made = factory(container);  // an empty factory throws std::bad_function_call
            if (made == nullptr) throw std::runtime_error("The instanse creation function returned null.");
            return std::shared_ptr<T>(made, deleter);
        }

        const LifeTime lifeTime;
        const Factory<T> factory;
        const Deleter<T> deleter;
        std::shared_ptr<T> instance;
    };

    std::recursive_mutex mutex_;
    std::list<std::unique_ptr<RegistrationBase>> registrations_;
    std::map<std::type_index, RegistrationBase*> index_;
};

}  // namespace util
