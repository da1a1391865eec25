// File uploads of the Crisp chat box: every attempt to open a file input
// asks the app for a file instead ("selectFile") and puts the answer into
// the input as if the user had chosen it here.
(function () {
  if (window.__corvantaCrispUpload) return;
  window.__corvantaCrispUpload = true;
  var isProcessing = false;

  function base64ToBytes(text) {
    var binary = atob(text);
    var bytes = new Uint8Array(binary.length);
    for (var i = 0; i < binary.length; i++) bytes[i] = binary.charCodeAt(i);
    return bytes;
  }

  function putFile(input, file) {
    var list = new DataTransfer();
    list.items.add(file);
    try {
      input.files = list.files;
    } catch (e) {
      Object.defineProperty(input, 'files', { value: list.files, writable: false, configurable: true });
    }
  }

  async function handleFileSelection(input) {
    if (isProcessing) {
      console.log('📎 Already processing, skipping');
      return;
    }
    isProcessing = true;
    console.log('📎 Opening the app file picker...');
    try {
      var result = await window.appBridge.callHandler('selectFile');
      if (result && result.success === true && result.fileData) {
        console.log('📎 File selected:', result.fileName, result.fileSize, result.mimeType);
        var bytes = base64ToBytes(result.fileData);
        var file = new File([bytes], result.fileName, { type: result.mimeType, lastModified: Date.now() });
        console.log('📎 File created:', file.name, file.size);
        putFile(input, file);
        console.log('📎 File set to input, dispatching events...');
        input.dispatchEvent(new Event('change', { bubbles: true }));
        input.dispatchEvent(new Event('input', { bubbles: true }));
        console.log('📎 Events dispatched');
      } else {
        console.log('📎 File selection cancelled');
      }
    } catch (e) {
      console.error('📎 File selection error:', e);
    }
    setTimeout(function () {
      isProcessing = false;
      console.log('📎 Ready for next upload');
    }, 5000);
  }

  function addStyle() {
    var style = document.createElement('style');
    style.textContent = 'input[type="file"] { pointer-events: none !important; }';
    document.head.appendChild(style);
  }

  function setupFileUpload() {
    console.log('📎 Setting up file upload interceptor...');
    var originalClick = HTMLInputElement.prototype.click;
    HTMLInputElement.prototype.click = function () {
      if (this.type === 'file') {
        console.log('📎 Intercepted file input .click() via prototype');
        if (!isProcessing) handleFileSelection(this);
        return;
      }
      return originalClick.apply(this, arguments);
    };
    document.addEventListener('click', function (event) {
      var target = event.target;
      if (target instanceof HTMLInputElement && target.type === 'file') {
        event.preventDefault();
        event.stopPropagation();
        event.stopImmediatePropagation();
        if (!isProcessing) handleFileSelection(target);
        return false;
      }
    }, true);
    // At document start there is no head yet.
    if (document.head) addStyle();
    else document.addEventListener('DOMContentLoaded', addStyle);
    console.log('📎 File upload interceptor installed');
  }

  setupFileUpload();
})();
