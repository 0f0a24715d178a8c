#pragma once

#include <vector>

class ZavoLayer;

// Makes a layer from the class name a JSON layer object carries under "type".
// One factory per process, filled on first use with the eleven layer classes;
// look-ups compare names byte for byte, the first registration of a name wins.
class ZavoLayerFactory {
public:
    using Creator = ZavoLayer* (*)();  // a new layer at its class's defaults, owned by the caller
    using Reporter = void (*)(const char* name);  // told of each name no class has

    // The process-wide factory. The first call, from any thread, fills it
    // exactly once; later calls return it as it is.
    static ZavoLayerFactory& sharedFactory();
    // Appends an entry. The name is kept by pointer and must outlive the process.
    static void registerObject(const char* name, Creator creator);
    // A new layer of the named class, owned by the caller; null, with the line
    // `Unknown layer type "NAME"` on standard error, for any other name.
    static ZavoLayer* createObject(const char* name);
    // Hands the names no class has to `reporter` instead of standard error
    // (null: standard error again), for a program that tells its user in its
    // own way; returns the reporter it replaces. Any thread.
    static Reporter setReporter(Reporter reporter);

    int CountEntries() const { return static_cast<int>(fEntries.size()); }

    ZavoLayerFactory(const ZavoLayerFactory&) = delete;
    ZavoLayerFactory& operator=(const ZavoLayerFactory&) = delete;

private:
    struct Entry {
        const char* name;
        Creator creator;
    };

    ZavoLayerFactory();
    ~ZavoLayerFactory() = default;

    std::vector<Entry> fEntries;
};
