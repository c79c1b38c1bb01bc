<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="tr" sourcelanguage="en">
<context>
    <name>AboutBox</name>
    <message>
        <source>About %1</source>
        <extracomment>The About box&apos;s title; %1 is the product&apos;s name</extracomment>
        <translation>%1 Hakkında</translation>
    </message>
    <message>
        <source>Web engine: %1</source>
        <extracomment>%1 names the browser engine and its version, e.g. &quot;Qt WebEngine 6.4.2 (Chromium 102.0.5005.177)&quot;</extracomment>
        <translation>Web motoru: %1</translation>
    </message>
</context>
<context>
    <name>DownloadStrip</name>
    <message>
        <source>Downloads</source>
        <extracomment>What screen readers call the strip of downloads at the window&apos;s bottom edge.</extracomment>
        <translation>İndirilenler</translation>
    </message>
    <message>
        <source>Download progress</source>
        <translation>İndirme ilerlemesi</translation>
    </message>
    <message>
        <source>IEC</source>
        <comment>size units</comment>
        <extracomment>How sizes are written: &quot;IEC&quot; for KiB, MiB (1.6 MiB); &quot;JEDEC&quot; for kB, MB counted in 1024s (1,6 MB). Write one of the two words, untranslated.</extracomment>
        <translation>JEDEC</translation>
    </message>
    <message>
        <source>%1 of %2</source>
        <extracomment>Bytes received so far of the whole file, e.g. &quot;1.6 MiB of 4.0 MiB&quot;</extracomment>
        <translation>%1 / %2</translation>
    </message>
    <message>
        <source>Done, shown in its folder</source>
        <translation>Bitti, klasöründe gösterildi</translation>
    </message>
    <message>
        <source>Cancelled</source>
        <translation>İptal edildi</translation>
    </message>
    <message>
        <source>Failed: %1</source>
        <extracomment>%1 is the engine&apos;s own reason, e.g. &quot;Network disconnected&quot;</extracomment>
        <translation>Başarısız: %1</translation>
    </message>
    <message>
        <source>%1 percent</source>
        <extracomment>How far a download is, as a screen reader reads it; %1 is a whole number of percent</extracomment>
        <translation>yüzde %1</translation>
    </message>
    <message>
        <source>%1, %2</source>
        <extracomment>A download&apos;s row as a screen reader names it: %1 is the file name, %2 how far it is or how it ended, e.g. &quot;report.csv, 40 percent&quot;, &quot;report.csv, Cancelled&quot;</extracomment>
        <translation>%1, %2</translation>
    </message>
    <message>
        <source>Cancel</source>
        <extracomment>A button that stops a running download</extracomment>
        <translation>İptal</translation>
    </message>
    <message>
        <source>Show in folder</source>
        <extracomment>A button that shows a finished download in the file manager</extracomment>
        <translation>Klasöründe göster</translation>
    </message>
    <message>
        <source>Close</source>
        <extracomment>A button that closes the strip of downloads</extracomment>
        <translation>Kapat</translation>
    </message>
</context>
<context>
    <name>OfflinePage</name>
    <message>
        <source>The page will try again by itself once the connection is back.</source>
        <translation>Bağlantı gelince sayfa kendiliğinden yeniden denenecek.</translation>
    </message>
    <message>
        <source>Try again</source>
        <translation>Yeniden dene</translation>
    </message>
    <message>
        <source>Connecting…</source>
        <translation>Bağlanılıyor…</translation>
    </message>
    <message>
        <source>The server has not answered yet; still trying.</source>
        <translation>Sunucu henüz yanıt vermedi; denemeye devam ediliyor.</translation>
    </message>
    <message>
        <source>The page could not be opened</source>
        <translation>Sayfa açılamadı</translation>
    </message>
    <message>
        <source>The server&apos;s name was not found. Your internet connection may be down.</source>
        <translation>Sunucunun adı bulunamadı. İnternet bağlantınız kesilmiş olabilir.</translation>
    </message>
    <message>
        <source>The server refused the connection.</source>
        <translation>Sunucu bağlantıyı kabul etmedi.</translation>
    </message>
    <message>
        <source>The connection was cut off.</source>
        <translation>Bağlantı yarıda kesildi.</translation>
    </message>
    <message>
        <source>The proxy server could not be reached.</source>
        <translation>Vekil sunucuya (proxy) bağlanılamadı.</translation>
    </message>
    <message>
        <source>The server did not answer in time.</source>
        <translation>Sunucu zamanında yanıt vermedi.</translation>
    </message>
    <message>
        <source>There is no internet connection.</source>
        <translation>İnternet bağlantısı yok.</translation>
    </message>
    <message>
        <source>The server&apos;s security certificate is not trusted on this computer. The page was not opened because the connection would not be secure.</source>
        <translation>Sunucunun güvenlik sertifikasına bu bilgisayarda güvenilmiyor. Bağlantı güvenli olmayacağı için sayfa açılmadı.</translation>
    </message>
    <message>
        <source>Tell your administrator the address above and that its certificate is not trusted. If your organisation uses a certificate authority of its own, it has to be added to the authorities trusted by your user account.</source>
        <extracomment>Shown under the address for a certificate this computer does not trust; no automatic retry is promised, because waiting does not change the trust.</extracomment>
        <translation>Yöneticinize yukarıdaki adresi ve sertifikasına güvenilmediğini bildirin. Kuruluşunuz kendi sertifika yetkilisini kullanıyorsa, bu yetkilinin kullanıcı hesabınızın güvendiği yetkililere eklenmesi gerekir.</translation>
    </message>
    <message>
        <source>A network error kept the page from loading.</source>
        <translation>Ağ hatası nedeniyle sayfa yüklenemedi.</translation>
    </message>
</context>
<context>
    <name>PermissionPrompt</name>
    <message>
        <source>Permission request</source>
        <translation>İzin isteği</translation>
    </message>
    <message>
        <source>%1 wants to show notifications</source>
        <extracomment>%1 is the host name of the page that asks, e.g. app.orvanta.com</extracomment>
        <translation>%1 bildirim göstermek istiyor</translation>
    </message>
    <message>
        <source>%1 wants to know your location</source>
        <translation>%1 konumunuzu öğrenmek istiyor</translation>
    </message>
    <message>
        <source>%1 wants to use your camera</source>
        <translation>%1 kameranızı kullanmak istiyor</translation>
    </message>
    <message>
        <source>%1 wants to use your microphone</source>
        <translation>%1 mikrofonunuzu kullanmak istiyor</translation>
    </message>
    <message>
        <source>%1 wants to use your camera and microphone</source>
        <translation>%1 kameranızı ve mikrofonunuzu kullanmak istiyor</translation>
    </message>
    <message>
        <source>%1 wants to see your screen</source>
        <translation>%1 ekranınızı görmek istiyor</translation>
    </message>
    <message>
        <source>%1 wants to see your screen and hear its sound</source>
        <translation>%1 ekranınızı görmek ve sesini duymak istiyor</translation>
    </message>
    <message>
        <source>%1 wants to hide and take over your mouse pointer</source>
        <translation>%1 fare imlecinizi gizleyip denetimini almak istiyor</translation>
    </message>
    <message>
        <source>%1 wants to use a feature of your computer</source>
        <translation>%1 bilgisayarınızın bir özelliğini kullanmak istiyor</translation>
    </message>
    <message>
        <source>&amp;Allow</source>
        <extracomment>A button of the permission prompt; the letter after &amp; is its Alt key.</extracomment>
        <translation>İzin &amp;ver</translation>
    </message>
    <message>
        <source>&amp;Block</source>
        <extracomment>A button of the permission prompt; the letter after &amp; is its Alt key.</extracomment>
        <translation>&amp;Engelle</translation>
    </message>
</context>
<context>
    <name>Window</name>
    <message>
        <source>Press Esc to leave full screen</source>
        <translation>Tam ekrandan çıkmak için Esc tuşuna basın</translation>
    </message>
    <message>
        <source>Zoom %1%</source>
        <extracomment>The page&apos;s new zoom level; %1 is the number of percent (Turkish writes the sign first: %%1)</extracomment>
        <translation>Yakınlaştırma %%1</translation>
    </message>
</context>
</TS>
