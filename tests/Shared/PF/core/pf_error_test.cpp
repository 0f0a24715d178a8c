#include "pf_error.h"

#include "pf_string.h"

#include <memory>
#include <thread>

#include <gtest/gtest.h>

TEST(PF_Error, HoldsCopiesOfCodeReasonAndDomain)
{
    PF_String reason("The file is damaged.");
    char domain[] = "ZavoDocumentErrorDomain";
    std::unique_ptr<PF_Error> error(PF_Error::errorWithCodeAndReason(-4011, reason, domain));
    reason = "changed";
    domain[0] = 'X';
    EXPECT_EQ(error->Code(), -4011);
    EXPECT_STREQ(error->Reason().Buffer(), "The file is damaged.");
    EXPECT_STREQ(error->Domain().Buffer(), "ZavoDocumentErrorDomain");
}

TEST(PF_Error, NullDomainGivesTheEmptyDomain)
{
    std::unique_ptr<PF_Error> error(PF_Error::errorWithCodeAndReason(1002, "no room", nullptr));
    EXPECT_EQ(error->Code(), 1002);
    EXPECT_STREQ(error->Domain().Buffer(), "");
    EXPECT_STREQ(error->Reason().Buffer(), "no room");
}

TEST(PF_Error, MadeOnAWorkerAndOwnedByTheReceiver)
{
    PF_Error* handedOver = nullptr;
    std::thread worker([&handedOver] {
        handedOver = PF_Error::errorWithCodeAndReason(-3, "cannot open", "MediaPluginErrorDomain");
    });
    worker.join();
    std::unique_ptr<PF_Error> error(handedOver);
    EXPECT_EQ(error->Code(), -3);
    EXPECT_STREQ(error->Domain().Buffer(), "MediaPluginErrorDomain");
}
