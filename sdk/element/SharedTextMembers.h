#pragma once

// Groups of text members that several interfaces declare alike, written
// once. An element class derives from the group instead of DataElementOf and
// adds its other members; the group's members serve any slot order, since
// they are matched by name.

#include "sdk/element/ElementProperties.h"

namespace Corvane::SDK {

// Altitude, Longitude and Latitude: a place on earth, as the camera wrote it.
// Base is what implements the interface that declares them, Text the kind of
// text property that holds each.
template <class Base, class Text = TextProperty>
class PositionTexts : public Base {
public:
    const char* GetAltitude() override { return altitude_.Get(); }
    HRESULT SetAltitude(const char* value) override { return altitude_.Set(value); }
    const char* GetLongitude() override { return longitude_.Get(); }
    HRESULT SetLongitude(const char* value) override { return longitude_.Set(value); }
    const char* GetLatitude() override { return latitude_.Get(); }
    HRESULT SetLatitude(const char* value) override { return latitude_.Set(value); }

protected:
    using Base::Base;

private:
    Text altitude_;
    Text longitude_;
    Text latitude_;
};

template <class ElementInterface>
using PositionTextsOf = PositionTexts<DataElementOf<ElementInterface>>;

// Reporter, Purpose and Object: the news block of clip metadata.
template <class ElementInterface>
class NewsTextsOf : public DataElementOf<ElementInterface> {
public:
    const char* GetReporter() override { return reporter_.Get(); }
    HRESULT SetReporter(const char* value) override { return reporter_.Set(value); }
    const char* GetPurpose() override { return purpose_.Get(); }
    HRESULT SetPurpose(const char* value) override { return purpose_.Set(value); }
    const char* GetObject() override { return object_.Get(); }
    HRESULT SetObject(const char* value) override { return object_.Set(value); }

protected:
    using DataElementOf<ElementInterface>::DataElementOf;

private:
    TextProperty reporter_;
    TextProperty purpose_;
    TextProperty object_;
};

}  // namespace Corvane::SDK
