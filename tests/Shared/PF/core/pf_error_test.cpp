/*
 * Checks that an error record keeps its own copies of code, reason, domain and cause, and that
 * whoever receives it from the factory functions must delete it. The tests therefore put each
 * record into a unique_ptr as soon as they can. They also cover a null domain, a record handed
 * from one thread to another, and how a cause is joined to the reason.
 */
#include "pf_error.h"

#include "pf_string.h"

#include <cerrno>
#include <cstring>
#include <memory>
#include <string>
#include <thread>

#include <gtest/gtest.h>

TEST(PF_Error, HoldsCopiesOfCodeReasonAndDomain)
{
    PF_String reason("The file is damaged.");
    char domain[] = "ZavoDocumentErrorDomain";
    std::unique_ptr<PF_Error> error(PF_Error::errorWithCodeAndReason(-4011, reason, domain));
    // Both sources change after the record is made, so a record that merely pointed at them would
    // now show the new text.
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
    // The join orders the worker's write to handedOver before the read below.
    worker.join();
    std::unique_ptr<PF_Error> error(handedOver);
    EXPECT_EQ(error->Code(), -3);
    EXPECT_STREQ(error->Domain().Buffer(), "MediaPluginErrorDomain");
}

// A cause is the system's own words for why: the reason ends in it, and it is
// kept alone for callers that wrap the record in a reason of their own.
TEST(PF_Error, ACauseFollowsTheReason)
{
    const std::string full = std::strerror(ENOSPC);  // in the language of the messages, as the system says it
    // With a cause the reason gains ": " and the cause; an empty cause must not leave a dangling
    // colon.
    const struct {
        std::string cause;
        std::string reason;
    } kCases[] = {{full, "the image could not be written: " + full}, {"", "the image could not be written"}};
    for (const auto& c : kCases) {
        std::unique_ptr<PF_Error> error(
            PF_Error::errorWithCodeReasonAndCause(-5, "the image could not be written", c.cause.c_str(), "ImageIoErrorDomain"));
        EXPECT_EQ(error->Reason().Buffer(), c.reason);
        EXPECT_EQ(error->Cause().Buffer(), c.cause);
        EXPECT_EQ(error->Code(), -5);
    }
    std::unique_ptr<PF_Error> plain(PF_Error::errorWithCodeAndReason(1, "no room"));
    EXPECT_STREQ(plain->Cause().Buffer(), "");
    EXPECT_EQ(PF_Error::CauseOfErrno(ENOSPC).Buffer(), full);
    // Errno 0 means no failure, so it gives an empty cause and not the text strerror has for 0.
    EXPECT_STREQ(PF_Error::CauseOfErrno(0).Buffer(), "");
}
