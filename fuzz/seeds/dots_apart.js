.. .typeof/ a/
