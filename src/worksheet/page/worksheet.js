// The interactive worksheet: checks the pupil's answers against salted
// SHA-256 hashes, so the page's source does not give the solutions away.
(function () {
  'use strict';

  // SHA-256 of a string's UTF-8 bytes, as lower-case hex. Written out here
  // because crypto.subtle is missing on pages opened from a file in some
  // browsers.
  var K = [
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2];

  function sha256(text) {
    var bytes = new TextEncoder().encode(text);
    var length = bytes.length;
    var blocks = ((length + 9 + 63) >> 6) << 6;
    var m = new Uint8Array(blocks);
    m.set(bytes);
    m[length] = 0x80;
    var bits = length * 8;
    for (var b = 0; b < 8; ++b) m[blocks - 1 - b] = Math.floor(bits / Math.pow(2, 8 * b)) & 0xff;
    var h = [0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a, 0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19];
    var w = new Array(64);
    for (var off = 0; off < blocks; off += 64) {
      for (var i = 0; i < 16; ++i)
        w[i] = (m[off + 4 * i] << 24) | (m[off + 4 * i + 1] << 16) | (m[off + 4 * i + 2] << 8) | m[off + 4 * i + 3];
      for (i = 16; i < 64; ++i) {
        var x = w[i - 15], y = w[i - 2];
        var s0 = ((x >>> 7) | (x << 25)) ^ ((x >>> 18) | (x << 14)) ^ (x >>> 3);
        var s1 = ((y >>> 17) | (y << 15)) ^ ((y >>> 19) | (y << 13)) ^ (y >>> 10);
        w[i] = (w[i - 16] + s0 + w[i - 7] + s1) | 0;
      }
      var a = h[0], c = h[2], d = h[3], e = h[4], f = h[5], g = h[6], hh = h[7], bb = h[1];
      for (i = 0; i < 64; ++i) {
        var S1 = ((e >>> 6) | (e << 26)) ^ ((e >>> 11) | (e << 21)) ^ ((e >>> 25) | (e << 7));
        var t1 = (hh + S1 + ((e & f) ^ (~e & g)) + K[i] + w[i]) | 0;
        var S0 = ((a >>> 2) | (a << 30)) ^ ((a >>> 13) | (a << 19)) ^ ((a >>> 22) | (a << 10));
        var t2 = (S0 + ((a & bb) ^ (a & c) ^ (bb & c))) | 0;
        hh = g; g = f; f = e; e = (d + t1) | 0; d = c; c = bb; bb = a; a = (t1 + t2) | 0;
      }
      h[0] = (h[0] + a) | 0; h[1] = (h[1] + bb) | 0; h[2] = (h[2] + c) | 0; h[3] = (h[3] + d) | 0;
      h[4] = (h[4] + e) | 0; h[5] = (h[5] + f) | 0; h[6] = (h[6] + g) | 0; h[7] = (h[7] + hh) | 0;
    }
    var hex = '';
    for (i = 0; i < 8; ++i) hex += ('00000000' + (h[i] >>> 0).toString(16)).slice(-8);
    return hex;
  }

  var data = JSON.parse(document.getElementById('mirvo-dati').textContent);
  var msg = data.msg;
  var root = document.getElementById('mirvo');
  var announcer = document.getElementById('annuncio');

  // As the program normalises the answers it hashes: NFC, white space runs
  // as one space, none at the ends; at a sentence's start the first letter
  // in lower case.
  function norm(text, sentenceStart) {
    var s = text.normalize('NFC').replace(/\s+/g, ' ').trim();
    if (sentenceStart) s = s.replace(/\p{L}/u, function (c) { return c.toLowerCase(); });
    return s;
  }
  function hash(index, answer) { return sha256(data.salt + '|' + index + '|' + answer); }
  function fill(template, values) {
    return template.replace(/%(\d)/g, function (all, n) { return values[n - 1]; });
  }
  function announce(text) {
    announcer.textContent = '';
    window.setTimeout(function () { announcer.textContent = text; }, 30);
  }
  function each(list, f) { Array.prototype.forEach.call(list, f); }
  var score = document.getElementById('punteggio');

  function gapFill() {
    var gaps = root.querySelectorAll('input.gap');
    var bank = root.querySelectorAll('.banca .parola');
    var marks = root.querySelectorAll('.testo .esito');
    var target = gaps[0] || null;

    function setTarget(gap) {
      if (target) target.classList.remove('bersaglio');
      target = gap;
      if (target) target.classList.add('bersaglio');
    }
    function clearMark(i) {
      gaps[i].classList.remove('giusto', 'sbagliato');
      gaps[i].removeAttribute('aria-invalid');
      marks[i].className = 'esito';
      marks[i].textContent = '';
    }
    // Shows as used each word of the list that some gap holds; capitals do
    // not count here, this is no check.
    function markUsed() {
      var counts = {};
      each(gaps, function (g) { var v = norm(g.value, false).toLowerCase(); if (v) counts[v] = (counts[v] || 0) + 1; });
      each(bank, function (b) {
        var v = norm(b.textContent, false).toLowerCase();
        var used = counts[v] > 0;
        if (used) counts[v]--;
        b.classList.toggle('usata', used);
      });
    }
    function nextEmpty(after) {
      for (var k = 1; k <= gaps.length; ++k) {
        var g = gaps[(after + k) % gaps.length];
        if (!g.value) return g;
      }
      return null;
    }
    function put(gap, word) {
      var i = Array.prototype.indexOf.call(gaps, gap);
      gap.value = word;
      clearMark(i);
      markUsed();
      setTarget(nextEmpty(i) || gap);
      announce(fill(msg.inserted, [word, i + 1]));
    }
    function check() {
      var right = 0;
      each(gaps, function (g, i) {
        var ok = hash(i, norm(g.value, data.starts[i])) === data.gaps[i];
        if (ok) ++right;
        g.classList.toggle('giusto', ok);
        g.classList.toggle('sbagliato', !ok);
        g.setAttribute('aria-invalid', ok ? 'false' : 'true');
        // A sign to see, a word for screen readers (the field's description).
        var sign = document.createElement('span');
        sign.setAttribute('aria-hidden', 'true');
        sign.textContent = ok ? '\u2713' : '\u2717';
        var word = document.createElement('span');
        word.className = 'vh';
        word.textContent = ok ? msg.right : (g.value ? msg.wrong : msg.empty);
        marks[i].className = 'esito ' + (ok ? 'giusto' : 'sbagliato');
        marks[i].replaceChildren(sign, word);
      });
      score.textContent = fill(msg.score, [right, gaps.length]);
    }
    each(gaps, function (g, i) {
      g.addEventListener('focus', function () { setTarget(g); });
      g.addEventListener('input', function () { clearMark(i); markUsed(); score.textContent = ''; });
      g.addEventListener('keydown', function (e) {
        if (e.key === 'Enter') { e.preventDefault(); check(); }
      });
      g.addEventListener('dragover', function (e) { e.preventDefault(); g.classList.add('drop'); });
      g.addEventListener('dragleave', function () { g.classList.remove('drop'); });
      g.addEventListener('drop', function (e) {
        e.preventDefault();
        g.classList.remove('drop');
        put(g, e.dataTransfer.getData('text/plain'));
      });
    });
    each(bank, function (b) {
      b.addEventListener('click', function () {
        // Into the highlighted gap: the one the pupil last went to, or the
        // next empty one after the last word put in.
        var gap = target || nextEmpty(-1);
        if (gap) put(gap, b.textContent);
      });
      b.addEventListener('dragstart', function (e) {
        e.dataTransfer.setData('text/plain', b.textContent);
        e.dataTransfer.effectAllowed = 'copy';
      });
    });
    document.getElementById('controlla').addEventListener('click', check);
    document.getElementById('riprova').addEventListener('click', function () {
      each(gaps, function (g, i) { g.value = ''; clearMark(i); });
      markUsed();
      score.textContent = '';
      setTarget(gaps[0] || null);
      if (gaps[0]) gaps[0].focus();
    });
    var solutions = document.getElementById('soluzioni');
    if (solutions && data.answers) solutions.addEventListener('click', function () {
      each(gaps, function (g, i) { g.value = data.answers[i]; });
      markUsed();
      check();
    });
    setTarget(target);
  }

  function shred() {
    var sentences = root.querySelectorAll('.frase');
    var dragged = null;

    function parts(li) {
      return { pool: li.querySelector('.mazzo'), line: li.querySelector('.riga'), mark: li.querySelector('.esito') };
    }
    function clearMark(li) {
      li.classList.remove('giusta', 'sbagliata');
      parts(li).mark.textContent = '';
      score.textContent = '';
    }
    // Back to the pool in the order the sheet shows them.
    function toPool(tile, pool) {
      var i = +tile.dataset.i;
      var before = null;
      each(pool.children, function (t) { if (!before && +t.dataset.i > i) before = t; });
      pool.insertBefore(tile, before);
    }
    function moveTile(tile) {
      var li = tile.closest('.frase');
      var p = parts(li);
      var fromPool = tile.parentNode === p.pool;
      var next = tile.nextElementSibling || tile.previousElementSibling;
      if (fromPool) p.line.appendChild(tile); else toPool(tile, p.pool);
      clearMark(li);
      // The focus stays where the pupil is working.
      if (fromPool) (next || li.querySelector('.azioni button')).focus();
      else tile.focus();
      announce(fill(fromPool ? msg.placed : msg.removed, [tile.textContent]));
    }
    function check(li) {
      var s = +li.dataset.s;
      var p = parts(li);
      var words = [];
      each(p.line.children, function (t) { words.push(norm(t.textContent, false)); });
      var complete = p.pool.children.length === 0;
      var ok = complete && sha256(data.salt + '|' + s + '|' + words.join('\u001f')) === data.sentences[s];
      li.classList.toggle('giusta', ok);
      li.classList.toggle('sbagliata', !ok);
      p.mark.className = 'esito ' + (ok ? 'giusto' : 'sbagliato');
      p.mark.textContent = ok ? msg.sentenceRight : (complete ? msg.sentenceWrong : msg.sentenceIncomplete);
      return ok;
    }
    function checkAll() {
      var right = 0;
      each(sentences, function (li) { if (check(li)) ++right; });
      score.textContent = fill(msg.score, [right, sentences.length]);
    }

    each(sentences, function (li) {
      var p = parts(li);
      each(li.querySelectorAll('.tessera'), function (tile) {
        tile.addEventListener('click', function () { moveTile(tile); });
        tile.addEventListener('keydown', function (e) {
          if (tile.parentNode !== p.line || (e.key !== 'ArrowLeft' && e.key !== 'ArrowRight')) return;
          e.preventDefault();
          if (e.key === 'ArrowLeft' && tile.previousElementSibling) p.line.insertBefore(tile, tile.previousElementSibling);
          else if (e.key === 'ArrowRight' && tile.nextElementSibling) p.line.insertBefore(tile.nextElementSibling, tile);
          clearMark(li);
          tile.focus();
          announce(fill(msg.position, [tile.textContent, Array.prototype.indexOf.call(p.line.children, tile) + 1]));
        });
        tile.addEventListener('dragstart', function (e) {
          dragged = tile;
          e.dataTransfer.setData('text/plain', tile.textContent);
          e.dataTransfer.effectAllowed = 'move';
        });
        tile.addEventListener('dragend', function () { dragged = null; });
      });
      [p.pool, p.line].forEach(function (zone) {
        zone.addEventListener('dragover', function (e) {
          if (dragged && dragged.closest('.frase') === li) { e.preventDefault(); zone.classList.add('drop'); }
        });
        zone.addEventListener('dragleave', function () { zone.classList.remove('drop'); });
        zone.addEventListener('drop', function (e) {
          zone.classList.remove('drop');
          if (!dragged || dragged.closest('.frase') !== li) return;
          e.preventDefault();
          if (zone === p.pool) {
            toPool(dragged, p.pool);
          } else {
            var over = e.target.closest ? e.target.closest('.tessera') : null;
            p.line.insertBefore(dragged, over && over !== dragged && over.parentNode === p.line ? over : null);
          }
          clearMark(li);
        });
      });
      li.querySelector('.azioni button').addEventListener('click', function () { check(li); });
    });
    document.getElementById('controlla').addEventListener('click', checkAll);
    document.getElementById('riprova').addEventListener('click', function () {
      each(sentences, function (li) {
        var p = parts(li);
        while (p.line.firstElementChild) toPool(p.line.firstElementChild, p.pool);
        clearMark(li);
      });
      var first = root.querySelector('.tessera');
      if (first) first.focus();
    });
    var solutions = document.getElementById('soluzioni');
    if (solutions && data.orders) solutions.addEventListener('click', function () {
      each(sentences, function (li) {
        var line = parts(li).line;
        data.orders[+li.dataset.s].forEach(function (i) {
          line.appendChild(li.querySelector('.tessera[data-i="' + i + '"]'));
        });
      });
      checkAll();
    });
  }

  if (root.dataset.kind === 'gapfill') gapFill(); else shred();
  root.dataset.pronto = String(performance.now());
})();
