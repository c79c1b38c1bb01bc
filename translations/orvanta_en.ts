<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="en">
<context>
    <name>AboutBox</name>
    <message>
        <source>About %1</source>
        <extracomment>The About box&apos;s title; %1 is the product&apos;s name</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Web engine: %1</source>
        <extracomment>%1 names the browser engine and its version, e.g. &quot;Qt WebEngine 6.4.2 (Chromium 102.0.5005.177)&quot;</extracomment>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>DownloadStrip</name>
    <message>
        <source>Downloads</source>
        <extracomment>What screen readers call the strip of downloads at the window&apos;s bottom edge.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Download progress</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>IEC</source>
        <comment>size units</comment>
        <extracomment>How sizes are written: &quot;IEC&quot; for KiB, MiB (1.6 MiB); &quot;JEDEC&quot; for kB, MB counted in 1024s (1,6 MB). Write one of the two words, untranslated.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 of %2</source>
        <extracomment>Bytes received so far of the whole file, e.g. &quot;1.6 MiB of 4.0 MiB&quot;</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Done, shown in its folder</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cancelled</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Failed: %1</source>
        <extracomment>%1 is the engine&apos;s own reason, e.g. &quot;Network disconnected&quot;</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 percent</source>
        <extracomment>How far a download is, as a screen reader reads it; %1 is a whole number of percent</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1, %2</source>
        <extracomment>A download&apos;s row as a screen reader names it: %1 is the file name, %2 how far it is or how it ended, e.g. &quot;report.csv, 40 percent&quot;, &quot;report.csv, Cancelled&quot;</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cancel</source>
        <extracomment>A button that stops a running download</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Show in folder</source>
        <extracomment>A button that shows a finished download in the file manager</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Close</source>
        <extracomment>A button that closes the strip of downloads</extracomment>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>OfflinePage</name>
    <message>
        <source>The page will try again by itself once the connection is back.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Try again</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Connecting…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The server has not answered yet; still trying.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The page could not be opened</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The server&apos;s name was not found. Your internet connection may be down.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The server refused the connection.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The connection was cut off.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The proxy server could not be reached.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The server did not answer in time.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>There is no internet connection.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The server&apos;s security certificate is not trusted on this computer. The page was not opened because the connection would not be secure.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Tell your administrator the address above and that its certificate is not trusted. If your organisation uses a certificate authority of its own, it has to be added to the authorities trusted by your user account.</source>
        <extracomment>Shown under the address for a certificate this computer does not trust; no automatic retry is promised, because waiting does not change the trust.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>A network error kept the page from loading.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>PermissionPrompt</name>
    <message>
        <source>Permission request</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 wants to show notifications</source>
        <extracomment>%1 is the host name of the page that asks, e.g. app.orvanta.com</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 wants to know your location</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 wants to use your camera</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 wants to use your microphone</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 wants to use your camera and microphone</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 wants to see your screen</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 wants to see your screen and hear its sound</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 wants to hide and take over your mouse pointer</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 wants to use a feature of your computer</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Allow</source>
        <extracomment>A button of the permission prompt; the letter after &amp; is its Alt key.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Block</source>
        <extracomment>A button of the permission prompt; the letter after &amp; is its Alt key.</extracomment>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>Window</name>
    <message>
        <source>Press Esc to leave full screen</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Zoom %1%</source>
        <extracomment>The page&apos;s new zoom level; %1 is the number of percent (Turkish writes the sign first: %%1)</extracomment>
        <translation type="unfinished"></translation>
    </message>
</context>
</TS>
