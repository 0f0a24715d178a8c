// AutoUpdater: reading the feed and fetching it through the toolkit's network.
#include "autoupdater.h"

#include "pf_regularfile.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>
#include <QXmlStreamReader>

namespace {

// Feeds are small; anything larger is not a feed.
constexpr qint64 kMaxFeedBytes = 4 * 1024 * 1024;

PF_String Utf8(QStringView text)
{
    return PF_String(text.toUtf8().constData());
}

// Reads one <item>: its version from a "version" attribute of any element or
// a "version" element, its title, and whether anything in it is "paidUpdate".
UpdateItem ReadItem(QXmlStreamReader& xml)
{
    UpdateItem item;
    int depth = 1;
    while (depth > 0 && !xml.atEnd()) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        if (token == QXmlStreamReader::EndElement) {
            --depth;
            continue;
        }
        if (token != QXmlStreamReader::StartElement)
            continue;
        ++depth;
        const QStringView name = xml.name();
        for (const QXmlStreamAttribute& attribute : xml.attributes()) {
            if (attribute.name() == u"version")
                item.fVersion = Utf8(attribute.value());
            else if (attribute.name() == u"paidUpdate")
                item.fPaid = true;
        }
        if (name == u"paidUpdate") {
            item.fPaid = true;
        } else if (name == u"version" || name == u"title") {
            const PF_String text = Utf8(xml.readElementText(QXmlStreamReader::SkipChildElements));
            --depth;  // the reader stands on the element's end now
            (name == u"version" ? item.fVersion : item.fTitle) = text;
        }
    }
    return item;
}

}  // namespace

AutoUpdater::AutoUpdater(const UpdateConfig& config, PF_Message& prefs)
    : fConfig(config), fDelegate(std::make_unique<UpdateFeedDelegate>(this, prefs))
{
}

AutoUpdater::~AutoUpdater() = default;

std::vector<UpdateItem> AutoUpdater::ParseFeed(const char* text, size_t length)
{
    std::vector<UpdateItem> items;
    QXmlStreamReader xml(QByteArray(text, static_cast<qsizetype>(length)));
    while (!xml.atEnd()) {
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == u"item")
            items.push_back(ReadItem(xml));
    }
    if (xml.hasError())
        return {};
    return items;
}

bool AutoUpdater::CheckForUpdates(const char* feedAddress, std::function<void(const UpdateItem&)> announce,
                                  std::function<void(bool feedRead)> nothingOffered)
{
    if (!IsAllowedAddress(feedAddress))
        return false;
    fFeedAddress = feedAddress;
    // A check the user asks for while the start's is under way would
    // otherwise announce the same version twice.
    const unsigned check = ++fChecksStarted;
    if (!fNetwork)
        fNetwork = std::make_unique<QNetworkAccessManager>();
    const QUrl address(QString::fromUtf8(feedAddress));
    // The toolkit opens a local feed on the main thread: a FIFO there would
    // hold the window until a writer came. Only a plain file is read; anything
    // else fails as an unreadable feed does, once this call has returned.
    if (address.isLocalFile() && !PF_RegularFile::Exists(address.toLocalFile().toUtf8().constData())) {
        QTimer::singleShot(0, fNetwork.get(), [this, check, nothingOffered] {
            if (nothingOffered && check == fChecksStarted)
                nothingOffered(false);
        });
        return true;
    }
    QNetworkRequest request(address);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
    request.setTransferTimeout(30000);
    QNetworkReply* reply = fNetwork->get(request);
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 received, qint64) {
        if (received > kMaxFeedBytes)
            reply->abort();
    });
    QObject::connect(reply, &QNetworkReply::finished, reply, [this, check, reply, announce, nothingOffered] {
        reply->deleteLater();
        if (check != fChecksStarted)
            return;
        // A failed fetch (offline, refused, too large) offers nothing; the next start tries again.
        if (reply->error() != QNetworkReply::NoError) {
            if (nothingOffered)
                nothingOffered(false);
            return;
        }
        const QByteArray body = reply->readAll();
        const std::vector<UpdateItem> items = ParseFeed(body.constData(), static_cast<size_t>(body.size()));
        if (const UpdateItem* best = fDelegate->bestValidUpdate(items))
            announce(*best);
        // After a question about a paid upgrade, "latest version" would be false.
        else if (nothingOffered && !fDelegate->AskedAboutPaidUpgrade())
            nothingOffered(!items.empty());  // a feed that does not parse holds no item
    });
    return true;
}
