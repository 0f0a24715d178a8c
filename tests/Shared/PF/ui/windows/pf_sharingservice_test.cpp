// How a share ends reaches the handler as one message.
#include "pf_sharingservice.h"

#include "pf_handler.h"
#include "pf_message.h"
#include "pf_stringlist.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Keeps what it was told: the code and the entries in order.
class ShareLog : public PF_Handler {
public:
    // Walks the keys in the order the message holds them and reads every value as a string, so
    // each entry becomes "key=value" and a test can check order and content with one comparison.
    void HandleMessage(PF_Message* message) override
    {
        fWhat.push_back(message->fWhat);
        std::vector<std::string> entries;
        for (int i = 0; i < message->CountKeys(); ++i) {
            const char* key = message->GetKeyName(i);
            entries.push_back(std::string(key) + "=" + message->GetString(key).Buffer());
        }
        fEntries.push_back(entries);
    }
    std::vector<int> fWhat;
    std::vector<std::vector<std::string>> fEntries;
};

// Gives the address as a decimal number in text, the form in which the message carries the
// service.
std::string Address(const void* pointer)
{
    return std::to_string(reinterpret_cast<long long>(pointer));
}

TEST(SharingServiceDelegate, ASuccessReportsThePathAFailureAlsoError7)
{
    ShareLog log;
    // Only the address of this integer matters; the pointer made from it must never be followed.
    int service = 0;  // stands for the framework service, reported by address
    PF_SharingServiceInfo info;
    info.fService = reinterpret_cast<PF_SharingService*>(&service);
    info.fMessageCode = 4711;
    info.fTarget = &log;
    SharingServiceDelegate delegate;
    // The delegate hands back this same pointer, so info has to live as long as the delegate may
    // report.
    delegate.setServiceInfo(&info);
    EXPECT_EQ(delegate.serviceInfo(), &info);
    PF_StringList items;
    items.Add("/tmp/first file.zavo");
    items.Add("/tmp/second.zavo");
    // Two items are shared but only the first one's path is reported, in one message per call.
    delegate.DidShareItems(items);
    delegate.DidFailToShareItems(items);
    EXPECT_EQ(log.fWhat, (std::vector<int> {4711, 4711}));
    ASSERT_EQ(log.fEntries.size(), 2u);
    EXPECT_EQ(log.fEntries[0], (std::vector<std::string> {"Path=/tmp/first file.zavo",
                                                          "PF_SharingService=" + Address(&service)}));
    // A failure uses the same message code as a success; the Error entry, placed first, is what
    // tells them apart.
    EXPECT_EQ(log.fEntries[1], (std::vector<std::string> {"Error=7", "Path=/tmp/first file.zavo",
                                                          "PF_SharingService=" + Address(&service)}));
    SharingServiceDelegate unset;
    unset.DidShareItems(items);  // no record: nobody to tell
    EXPECT_EQ(log.fWhat.size(), 2u);
}

TEST(PF_SharingService, WithoutADesktopSharingServiceEveryShareFails)
{
    ShareLog log;
    PF_SharingService service(12, &log);
    // The message arrives before ShareFile returns, as no events are processed here. It carries
    // the code 12 from the constructor and the address of the service itself.
    service.ShareFile("/tmp/x.zavo");
    ASSERT_EQ(log.fEntries.size(), 1u);
    EXPECT_EQ(log.fWhat[0], 12);
    EXPECT_EQ(log.fEntries[0], (std::vector<std::string> {"Error=7", "Path=/tmp/x.zavo",
                                                          "PF_SharingService=" + Address(&service)}));
}

}  // namespace
