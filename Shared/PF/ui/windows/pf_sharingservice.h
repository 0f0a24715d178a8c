#pragma once
class PF_Handler;
class PF_StringList;
class PF_SharingService;

// What a share reports to: the desktop's sharing service (none here), the
// framework's sharing service, the message code and the handler.
struct PF_SharingServiceInfo {
    void* fSystemService = nullptr;  // the desktop's service; this desktop offers none
    PF_SharingService* fService = nullptr;
    int fMessageCode = 0;
    PF_Handler* fTarget = nullptr;  // not owned
};

// Reports how sharing files ended, as a message of the record's code to its
// handler: "Path" (the first item) and "PF_SharingService" (the framework
// service's address), after "Error" 7 when the share failed.
class SharingServiceDelegate {
public:
    PF_SharingServiceInfo* serviceInfo() const { return fServiceInfo; }
    void setServiceInfo(PF_SharingServiceInfo* info) { fServiceInfo = info; }  // not owned

    void DidShareItems(const PF_StringList& items);
    void DidFailToShareItems(const PF_StringList& items);

private:
    void Report(const PF_StringList& items, bool failed);

    PF_SharingServiceInfo* fServiceInfo = nullptr;
};

// Shares files through the desktop's sharing service and tells `target` how
// it ended with a message of `messageCode`. The Linux desktop has no sharing
// service, so every share reports failure. Main thread.
class PF_SharingService {
public:
    PF_SharingService(int messageCode, PF_Handler* target);
    void ShareFile(const char* path);

private:
    PF_SharingServiceInfo fInfo;
    SharingServiceDelegate fDelegate;
};
