#pragma once

#include <type_traits>

#include "framework/object/Unknown.h"

namespace quenna {
namespace detail {

template <class... Types>
struct TypeList {};

template <class Interface, class... All>
constexpr bool IsBaseOfAnother = ((!std::is_same_v<Interface, All> && std::is_base_of_v<Interface, All>) || ...);

// Keeps the interfaces of the list that no other listed interface derives
// from: those are the ones to inherit, once each.
template <class Kept, class Remaining, class All>
struct MostDerived;
template <class... Kept, class... All>
struct MostDerived<TypeList<Kept...>, TypeList<>, TypeList<All...>> {
    using type = TypeList<Kept...>;
};
template <class... Kept, class First, class... Rest, class... All>
struct MostDerived<TypeList<Kept...>, TypeList<First, Rest...>, TypeList<All...>> {
    using type = typename MostDerived<
        std::conditional_t<IsBaseOfAnother<First, All...>, TypeList<Kept...>, TypeList<Kept..., First>>,
        TypeList<Rest...>, TypeList<All...>>::type;
};

template <class List>
struct InheritAll;
template <class... Bases>
struct InheritAll<TypeList<Bases...>> : Bases... {};

template <class... Interfaces>
using InterfaceBases =
    InheritAll<typename MostDerived<TypeList<>, TypeList<Interfaces...>, TypeList<Interfaces...>>::type>;

}  // namespace detail

// Gives a class the interfaces it answers, declared in one line:
//
//   class ErrorInfo : public Implements<IErrorInfo> { ... };
//   class FileLogSink : public ImplementsOn<LogSink, IFileLogSink> { ... };
//
// The class inherits each listed interface once (an interface that another
// listed one derives from is reached through it), answers QueryInterface for
// every listed id (in list order, then the base's ids, then IUnknown), and
// sends the IUnknown operations of all of them to the controlling unknown.
template <class Base, class... Interfaces>
class ImplementsOn : public Base, public detail::InterfaceBases<Interfaces...> {
    static_assert(std::is_base_of_v<Unknown, Base>, "the base must be an Unknown");

public:
    using Base::Base;

    HRESULT QueryInterface(const GUID& iid, void** out) override {
        return this->ControllingUnknown()->QueryInterface(iid, out);
    }
    uint32_t AddRef() override { return this->ControllingUnknown()->AddRef(); }
    uint32_t Release() override { return this->ControllingUnknown()->Release(); }

    HRESULT NonDelegatingQueryInterface(const GUID& iid, void** out) override {
        if (out == nullptr) return E_POINTER;
        *out = nullptr;
        void* found = nullptr;
        ((found == nullptr && iid == Interfaces::Iid ? (found = static_cast<Interfaces*>(this), true) : false),
         ...);
        if (found != nullptr) {
            *out = found;
            this->NonDelegatingAddRef();
            return S_OK;
        }
        return Base::NonDelegatingQueryInterface(iid, out);
    }
};

template <class... Interfaces>
using Implements = ImplementsOn<Unknown, Interfaces...>;

}  // namespace quenna
