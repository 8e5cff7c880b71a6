// Loads each shared library the way a caller of its export sees it and runs
// the export's table of cases against the real thing.

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <string>

#include "framework/Quenna.h"
#include "framework/object/IErrorInfo.h"

namespace {

using CreateInstance = HRESULT (*)(const GUID&, const GUID&, void**);

// Well-formed ids that the tests expect every library to refuse, one as a class and one as an
// interface.
constexpr GUID UnknownClass = MakeGuid("{12345678-1234-1234-1234-123456789ABC}");
constexpr GUID UnknownInterface = MakeGuid("{12345678-1234-1234-1234-123456789ABD}");

// Holds one dlopen reference for its lifetime. The function pointer comes out null when the
// library does not load or lacks the export, so callers check Export() before they call through
// it.
class Library {
public:
    Library(const std::string& file, const char* exportName) {
        // Kept loaded after dlclose: the sanitizers cannot cope with Qt being unloaded under them.
        const std::string path = std::string(CORVANE_PROGRAM_DIR) + "/" + file;
        // RTLD_NOW resolves all functions at once, so a missing symbol fails the load here and not
        // some later call. RTLD_LOCAL keeps the symbols of one library from serving others, which
        // matters as two of them export the same name.
        handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
        if (handle_ != nullptr) createInstance_ = reinterpret_cast<CreateInstance>(dlsym(handle_, exportName));
    }
    ~Library() {
        if (handle_ != nullptr) dlclose(handle_);
    }
    CreateInstance Export() const { return createInstance_; }

private:
    void* handle_ = nullptr;
    CreateInstance createInstance_ = nullptr;
};

struct Deliverable {
    const char* file;
    const char* exportName;
};

// GoogleTest finds this by the argument's type and shows the file name in failures instead of the
// raw bytes of the struct.
void PrintTo(const Deliverable& c, std::ostream* out) { *out << c.file; }

class DeliverableExport : public ::testing::TestWithParam<Deliverable> {};

TEST_P(DeliverableExport, RefusesUnknownClassesAndNullOut) {
    Library library(GetParam().file, GetParam().exportName);
    // dlerror() describes the latest failure of dlopen or dlsym, and is evaluated only when the
    // assertion fails.
    ASSERT_NE(nullptr, library.Export()) << dlerror();
    void* out = nullptr;
    EXPECT_EQ(CLASS_E_CLASSNOTAVAILABLE, library.Export()(UnknownClass, IUnknown::Iid, &out));
    EXPECT_EQ(nullptr, out);
    // The class is unknown here too, so E_POINTER shows that the out pointer is checked before the
    // class is looked up.
    EXPECT_EQ(E_POINTER, library.Export()(UnknownClass, IUnknown::Iid, nullptr));
}

INSTANTIATE_TEST_SUITE_P(All, DeliverableExport,
                         ::testing::Values(Deliverable{"libQuenna.so", "Quenna_CreateInstance"},
                                           Deliverable{"libQuenna.Qt.so", "Quenna_CreateInstance"},
                                           Deliverable{"libCorvane.SDK.so", "CorvaneSDK_CreateInstance"},
                                           Deliverable{"libCorvane.Model.so", "CorvaneModel_CreateInstance"}),
                         [](const auto& info) {
                             std::string name = info.param.file;
                             for (char& c : name) {
                                 // Test names may hold only letters, digits and underscores:
                                 // "libQuenna.Qt.so" becomes "libQuenna_Qt_so". The cast is needed
                                 // because isalnum is undefined for negative char values.
                                 if (!isalnum(static_cast<unsigned char>(c))) c = '_';
                             }
                             return name;
                         });

class FrameworkExport : public ::testing::TestWithParam<const char*> {};

TEST_P(FrameworkExport, CreatesErrorInformation) {
    Library library(GetParam(), "Quenna_CreateInstance");
    ASSERT_NE(nullptr, library.Export()) << dlerror();

    void* out = nullptr;
    ASSERT_EQ(S_OK, library.Export()(quenna::CLSID_ErrorInfo, IUnknown::Iid, &out));
    auto* unknown = static_cast<IUnknown*>(out);
    void* info = nullptr;
    ASSERT_EQ(S_OK, unknown->QueryInterface(quenna::IErrorInfo::Iid, &info));
    EXPECT_EQ(S_FALSE, static_cast<quenna::IErrorInfo*>(info)->HasDescription());
    // QueryInterface added a reference to the one from creation, so this release leaves 1 and the
    // next one, through the other interface, ends at 0. Both pointers share one count.
    EXPECT_EQ(1u, static_cast<quenna::IErrorInfo*>(info)->Release());
    EXPECT_EQ(0u, unknown->Release());

    // A non-null marker shows that the export itself clears the out pointer when the class exists
    // but the interface does not.
    out = reinterpret_cast<void*>(0x1);
    EXPECT_EQ(E_NOINTERFACE, library.Export()(quenna::CLSID_ErrorInfo, UnknownInterface, &out));
    EXPECT_EQ(nullptr, out);
}

// The names are picked by position, so they have to follow the order of the values.
INSTANTIATE_TEST_SUITE_P(Both, FrameworkExport, ::testing::Values("libQuenna.so", "libQuenna.Qt.so"),
                         [](const auto& info) { return std::string(info.index == 0 ? "Quenna" : "QuennaQt"); });

}  // namespace
