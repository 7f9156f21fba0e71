        e.LogGameInfo('parent');
        var frame = document.createElement('iframe');
        frame.src = '/pages/bridge.html?run=child';
        document.body.appendChild(frame);
