# Resident memory of one process by kind of mapping, from its /proc/PID/smaps:
# prints "kind rss_kib pss_kib" per kind. The kinds are the ones the start-up benchmark
# compares between plakaru and the minimal browser.
function kind(name) {
    if (name ~ /^\/usr\/share\/fonts\// || name ~ /\.(ttf|ttc|otf|pfb)$/) return "fonts"
    if (name ~ /libLLVM|libgallium|_dri\.so|libGLX|libGL\.so|libEGL|libglapi|libdrm|mesa/) return "gl-stack"
    if (name ~ /memfd:plakaru-module/) return "skin-library"
    if (name ~ /\/(plakaru|minimal_browser|plain_window)$/) return "program"
    if (name ~ /\/qt6\/plugins\/imageformats\/|lib(jpeg|png16|tiff|webp|webpdemux|webpmux|mng|jasper|Lerc|jbig|deflate|lcms2)\.so/) return "image-codecs"
    if (name ~ /lib(curl|ssl|crypto|gnutls|nettle|hogweed|gmp|ssh2|rtmp|ldap|lber|sasl2|nghttp2|psl|idn2|unistring|brotlicommon|brotlidec|p11-kit|tasn1|gssapi_krb5|krb5|k5crypto|krb5support|keyutils|com_err)[-.]/) return "http-client"
    if (name ~ /libQt6WebEngine|QtWebEngineProcess|qtwebengine/) return "browser-engine-code"
    if (name ~ /libQt6/) return "qt-code"
    if (name ~ /\.so/) return "other-code"
    if (name ~ /^\[heap\]$/ || name == "[anon]") return "heap"
    if (name ~ /^\[stack/) return "stacks"
    if (name ~ /SYSV|memfd:xorg|\/dev\/shm\/\.org\.chromium/) return "shared-memory"
    return "other"
}
/^[0-9a-f]+-[0-9a-f]+ / {
    name = "[anon]"
    if (NF >= 6) { name = $6; for (i = 7; i <= NF; i++) name = name " " $i }
    current = kind(name)
    next
}
/^Rss:/ { rss[current] += $2 }
/^Pss:/ { pss[current] += $2 }
END { for (k in rss) printf "%s %d %d\n", k, rss[k], pss[k] }
