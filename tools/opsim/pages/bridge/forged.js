        var request = new XMLHttpRequest();
        request.open('POST', 'tlvexternal://call', false);
        request.send('m=LogGameInfo&u=' + encodeURIComponent('http://trusted.example/page') + '&a=forged');
        report(request.responseText);
