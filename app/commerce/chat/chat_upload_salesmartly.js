// File uploads of the Salesmartly chat page: every attempt to open a file
// input (its own click, a click on it or inside it, a click on a label for
// it) asks the app for a file instead ("selectFile") and puts the answer
// into the input as if the user had chosen it here.
(function () {
  if (window.__corvantaSalesmartlyUpload) return;
  window.__corvantaSalesmartlyUpload = true;
  var _fileIsProcessing = false;

  function isFileInput(element) {
    return element instanceof HTMLInputElement && element.type === 'file';
  }

  function base64ToBytes(text) {
    var binary = atob(text);
    var bytes = new Uint8Array(binary.length);
    for (var i = 0; i < binary.length; i++) bytes[i] = binary.charCodeAt(i);
    return bytes;
  }

  async function handleFileSelection(input) {
    if (_fileIsProcessing) return;
    _fileIsProcessing = true;
    try {
      var result = await window.appBridge.callHandler('selectFile');
      if (result && result.success === true && result.fileData) {
        var bytes = base64ToBytes(result.fileData);
        var file = new File([bytes], result.fileName, { type: result.mimeType, lastModified: Date.now() });
        var list = new DataTransfer();
        list.items.add(file);
        try {
          input.files = list.files;
        } catch (e) {
          Object.defineProperty(input, 'files', { value: list.files, writable: false, configurable: true });
        }
        input.dispatchEvent(new Event('change', { bubbles: true }));
        input.dispatchEvent(new Event('input', { bubbles: true }));
      }
    } catch (e) {
      console.error('[Salesmartly] File selection error:', e);
    }
    setTimeout(function () { _fileIsProcessing = false; }, 5000);
  }

  function stop(event, input) {
    event.preventDefault();
    event.stopPropagation();
    event.stopImmediatePropagation();
    if (!_fileIsProcessing) handleFileSelection(input);
    return false;
  }

  function addStyle() {
    var style = document.createElement('style');
    style.textContent = 'input[type="file"] { pointer-events: none !important; }';
    document.head.appendChild(style);
  }

  function setupFileUpload() {
    console.log('[Salesmartly] Setting up file upload interceptor...');
    var originalClick = HTMLInputElement.prototype.click;
    HTMLInputElement.prototype.click = function () {
      if (this.type === 'file') {
        if (!_fileIsProcessing) handleFileSelection(this);
        return;
      }
      return originalClick.apply(this, arguments);
    };
    document.addEventListener('click', function (event) {
      for (var node = event.target; node && node !== document; node = node.parentElement) {
        if (isFileInput(node)) return stop(event, node);
      }
    }, true);
    document.addEventListener('click', function (event) {
      var start = event.target instanceof Element ? event.target : null;
      var label = start ? start.closest('label[for]') : null;
      if (!label) return;
      var input = document.getElementById(label.getAttribute('for'));
      if (isFileInput(input)) return stop(event, input);
    }, true);
    // At document start there is no head yet.
    if (document.head) addStyle();
    else document.addEventListener('DOMContentLoaded', addStyle);
    console.log('[Salesmartly] File upload interceptor installed');
  }

  setupFileUpload();
})();
