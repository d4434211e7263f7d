// The rules under the pages' questions: which answer a site has, how a question names the
// site, which blocked windows the status line may offer, and the Spanish reason of a
// refused certificate. (Google Test beside the window tests: the rules are the browser
// room's, which links the engine, so they stay out of the engine-free unit programs.)
#include "browser/SitePermissions.h"
#include "browser/TVPrincipal.h"
#include "platform/WebEngineBrowserControl.h"

#include <QWebEngineCertificateError>
#include <gtest/gtest.h>

using platform::PagePermission;

namespace {

// One row of the table: the remembered answers are given in the order listed, then a single
// question is put. An expected nullopt means that nothing settles the question and the person has
// to be asked, which is not the same as false, a refusal already kept.
struct AnswerCase {
    const char* name;
    std::vector<std::tuple<const char*, PagePermission, bool>> remembered;
    const char* origin;
    PagePermission asked;
    std::optional<bool> expected;
};

} // namespace

TEST(SitePermissions, AnswersPerSiteAndKind) {
    const char* a = "http://127.0.0.1:8000";
    const char* b = "http://127.0.0.1:8001";
    const std::vector<AnswerCase> cases = {
        {"nothing kept", {}, a, PagePermission::Notifications, std::nullopt},
        {"allowed", {{a, PagePermission::Notifications, true}}, a, PagePermission::Notifications, true},
        {"blocked", {{a, PagePermission::Notifications, false}}, a, PagePermission::Notifications, false},
        {"another port is another site", {{a, PagePermission::Notifications, true}}, b, PagePermission::Notifications,
         std::nullopt},
        {"another kind is asked", {{a, PagePermission::Notifications, true}}, a, PagePermission::Location, std::nullopt},
        {"the later answer counts", {{a, PagePermission::Camera, true}, {a, PagePermission::Camera, false}}, a,
         PagePermission::Camera, false},
        {"the pair allowed allows the camera", {{a, PagePermission::CameraAndMicrophone, true}}, a,
         PagePermission::Camera, true},
        {"the pair blocked blocks the microphone", {{a, PagePermission::CameraAndMicrophone, false}}, a,
         PagePermission::Microphone, false},
        {"both allowed allow the pair",
         {{a, PagePermission::Camera, true}, {a, PagePermission::Microphone, true}}, a,
         PagePermission::CameraAndMicrophone, true},
        {"one allowed leaves the pair to ask", {{a, PagePermission::Camera, true}}, a,
         PagePermission::CameraAndMicrophone, std::nullopt},
        {"one blocked blocks the pair", {{a, PagePermission::Microphone, false}}, a,
         PagePermission::CameraAndMicrophone, false},
        {"the screen is not its sound", {{a, PagePermission::Screen, true}}, a, PagePermission::ScreenAndSound,
         std::nullopt},
    };
    // Each row starts with an empty SitePermissions, so an answer from one row cannot settle the
    // next. The row's name goes into the failure message because EXPECT_EQ carries on with the
    // remaining rows.
    for (const AnswerCase& c : cases) {
        SitePermissions p;
        for (const auto& [origin, what, allowed] : c.remembered) p.Remember(origin, what, allowed);
        EXPECT_EQ(p.Answer(c.origin, c.asked), c.expected) << c.name;
    }
}

// The pair is kept as its two parts, so two Remember calls list three entries. They come out by
// origin and not by time: a.example leads although b.example was remembered first.
TEST(SitePermissions, RememberedListsEachAnswerAndClearForgetsThem) {
    SitePermissions p;
    EXPECT_TRUE(p.IsEmpty());
    p.Remember("http://b.example", PagePermission::Notifications, true);
    p.Remember("http://a.example", PagePermission::CameraAndMicrophone, false);
    const auto kept = p.Remembered();
    // This has to be an ASSERT: with fewer than three entries the indexing below would run past
    // the end of the list.
    ASSERT_EQ(kept.size(), 3);
    EXPECT_EQ(kept[0], std::make_pair(QString("http://a.example"), PagePermission::Camera));
    EXPECT_EQ(kept[1], std::make_pair(QString("http://a.example"), PagePermission::Microphone));
    EXPECT_EQ(kept[2], std::make_pair(QString("http://b.example"), PagePermission::Notifications));
    p.Clear();
    EXPECT_TRUE(p.IsEmpty());
    // After Clear the site is back to "not asked yet" (nullopt); a false here would mean that
    // forgetting had turned an allowed site into a blocked one.
    EXPECT_EQ(p.Answer("http://b.example", PagePermission::Notifications), std::nullopt);
}

TEST(SitePermissions, QuestionNamesTheSite) {
    const std::vector<std::tuple<const char*, PagePermission, const char*>> cases = {
        {"http://127.0.0.1:8000", PagePermission::Notifications, "¿Permitir que «127.0.0.1:8000» muestre notificaciones?"},
        {"https://ejemplo.es", PagePermission::Location, "¿Permitir que «ejemplo.es» conozca la ubicación de este equipo?"},
        {"https://ejemplo.es", PagePermission::Camera, "¿Permitir que «ejemplo.es» use la cámara?"},
        {"https://ejemplo.es", PagePermission::Microphone, "¿Permitir que «ejemplo.es» use el micrófono?"},
        {"https://ejemplo.es", PagePermission::CameraAndMicrophone, "¿Permitir que «ejemplo.es» use la cámara y el micrófono?"},
        {"https://ejemplo.es", PagePermission::Screen, "¿Permitir que «ejemplo.es» vea la pantalla?"},
        {"https://ejemplo.es", PagePermission::ScreenAndSound,
         "¿Permitir que «ejemplo.es» vea la pantalla y oiga el sonido del equipo?"},
        // A name in look-alike letters shows as the address really spells it.
        {"https://xn--80ak6aa92e.com", PagePermission::Camera, "¿Permitir que «xn--80ak6aa92e.com» use la cámara?"},
        {"http://[::1]:8080", PagePermission::Camera, "¿Permitir que «[::1]:8080» use la cámara?"},
        {"file:///", PagePermission::Notifications, "¿Permitir que esta página local muestre notificaciones?"},
    };
    for (const auto& [origin, what, text] : cases) EXPECT_EQ(PermissionQuestion(origin, what), QString::fromUtf8(text)) << origin;
}

// The popup's scheme is read without regard to letter case or surrounding blanks. Web addresses
// are offered, while a file address is offered when the opener is a file page too, so a web page
// cannot get a local file opened through the status line.
TEST(PopupOffer, OnlyPagesAPageCouldOpenItself) {
    const std::vector<std::tuple<const char*, const char*, bool>> cases = {
        {"http://a.example/", "http://b.example/", true},
        {"http://a.example/", "HTTPS://b.example/x", true},
        {"https://a.example/", " https://b.example/ ", true},
        {"file:///home/p/a.html", "file:///home/p/b.html", true},
        {"http://a.example/", "file:///etc/passwd", false},
        {"http://a.example/", "javascript:alert(1)", false},
        {"http://a.example/", "data:text/html,<b>hola</b>", false},
        {"http://a.example/", "chrome://settings", false},
        {"http://a.example/", "about:blank", false},
        {"http://a.example/", "", false},
    };
    for (const auto& [opener, popup, offered] : cases) EXPECT_EQ(PopupCanBeOffered(opener, popup), offered) << popup;
}

// A known code picks its Spanish sentence and the engine's text is ignored, even when it is empty.
// An unknown code falls back in two steps: first the engine's own words, then a sentence with the
// number in it.
TEST(CertificateReason, SpanishForEachKnownErrorElseTheEnginesWords) {
    using E = QWebEngineCertificateError;
    EXPECT_EQ(platform::CertificateReason(E::CertificateAuthorityInvalid, "Server's certificate is not trusted."),
              QString::fromUtf8("El certificado no lo ha emitido una autoridad de confianza (puede haberlo firmado el "
                                "propio sitio)."));
    EXPECT_EQ(platform::CertificateReason(E::CertificateDateInvalid, ""),
              QString::fromUtf8("El certificado ha caducado o todavía no es válido."));
    EXPECT_EQ(platform::CertificateReason(E::CertificateCommonNameInvalid, ""),
              QString::fromUtf8("El certificado es de otro sitio: no corresponde a este nombre."));
    // Just the opening word of each sentence is checked. The engine text passed in, "english",
    // starts with none of the three, so a code that lost its translation and fell through to the
    // engine's words would fail here and be named.
    for (int known : {-150, -200, -201, -202, -203, -204, -205, -206, -207, -208, -210, -211, -212, -213, -214, -215,
                      -217, -218})
        EXPECT_TRUE(platform::CertificateReason(known, "english").startsWith(QString::fromUtf8("El ")) ||
                    platform::CertificateReason(known, "english").startsWith(QString::fromUtf8("La ")) ||
                    platform::CertificateReason(known, "english").startsWith(QString::fromUtf8("No ")))
            << known;
    // The engine's words lose the blanks at both ends but are otherwise shown as they came.
    EXPECT_EQ(platform::CertificateReason(-299, "  Something new.  "), QString("Something new."));
    EXPECT_EQ(platform::CertificateReason(-299, ""), QString("Error de certificado -299."));
}
