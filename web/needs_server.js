// Opened from a file, the page's modules and its WebAssembly are not loaded:
// browsers load them only from a server. A classic script still runs, and
// says so in #error instead of leaving a page that does nothing. The single
// file quolvert.html, which works from a file, leaves this script out.
if (location.protocol === "file:") {
  document.getElementById("error").textContent =
    "This page needs to be served: opened from a file, the browser loads none of its parts. " +
    "Open quolvert.html beside it instead, which works from a file, " +
    "or serve this folder, for instance with python3 -m http.server.";
  document.getElementById("status").textContent = "";
}
